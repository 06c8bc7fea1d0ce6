#include "web/Replies.h"

#include "core/EngineError.h"
#include "web/PageTemplates.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

WebReply NotFoundReply(const QString& document) {
    WebReply reply;
    reply.status = 404;
    // The document comes from the request: as markup it could run a script in our pages.
    reply.body = (QStringLiteral("ERROR: The requested URL ") + HtmlEscaped(document) +
                  QStringLiteral(" was not found on this server."))
                     .toUtf8();
    reply.closeConnection = true;
    return reply;
}

WebReply PageReply(const QString& page) {
    WebReply reply;
    reply.body = page.toUtf8();
    return reply;
}

WebReply ErrorReply(const QString& message) {
    WebReply reply;
    reply.status = 500;
    reply.body = HtmlEscaped(message).toUtf8();
    return reply;
}

WebReply UnauthorizedReply() {
    WebReply reply;
    reply.status = 401;
    reply.headers.append({QByteArrayLiteral("WWW-Authenticate"),
                          QByteArrayLiteral("Basic realm=\"") + AuthRealm.toUtf8() + '"'});
    reply.body = QByteArrayLiteral("<HTML><BODY><B>401 Unauthorized</B></BODY></HTML>");
    return reply;
}

WebReply FileReply(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EngineError(QStringLiteral("The file %1 cannot be read: %2")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    WebReply reply;
    reply.contentType = ContentTypeOf(path);
    reply.body = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EngineError(QStringLiteral("The file %1 cannot be read: %2")
                              .arg(QFileInfo(path).fileName(), file.errorString()));
    return reply;
}

QByteArray ContentTypeOf(const QString& fileName) {
    static const QHash<QString, QByteArray> types = {
        {QStringLiteral("html"), PageContentType},
        {QStringLiteral("htm"), PageContentType},
        {QStringLiteral("css"), QByteArrayLiteral("text/css; charset=utf-8")},
        {QStringLiteral("js"), QByteArrayLiteral("text/javascript; charset=utf-8")},
        {QStringLiteral("txt"), QByteArrayLiteral("text/plain; charset=utf-8")},
        {QStringLiteral("json"), QByteArrayLiteral("application/json")},
        {QStringLiteral("jpg"), QByteArrayLiteral("image/jpeg")},
        {QStringLiteral("jpeg"), QByteArrayLiteral("image/jpeg")},
        {QStringLiteral("png"), QByteArrayLiteral("image/png")},
        {QStringLiteral("gif"), QByteArrayLiteral("image/gif")},
        {QStringLiteral("svg"), QByteArrayLiteral("image/svg+xml")},
        {QStringLiteral("ico"), QByteArrayLiteral("image/x-icon")},
        {QStringLiteral("woff"), QByteArrayLiteral("font/woff")},
        {QStringLiteral("woff2"), QByteArrayLiteral("font/woff2")},
    };
    return types.value(QFileInfo(fileName).suffix().toLower(),
                       QByteArrayLiteral("application/octet-stream"));
}
