/*
 * Builds the query strings for the update service, sends one at a time and picks the replies
 * apart. The command builders produce "&command=..." fragments whose values pass through
 * EncodedValue. send() joins the configured server, the engine's query prefix and such a fragment,
 * checks the address, and runs one GET in a nested event loop. It turns any failure into an
 * EngineError through failure(). abort(), wired to the engine's requestsCutOff, ends that GET so
 * send() raises. The Reply helpers search the reply text for codes and tags.
 */
#include "iptrack/ServiceRequest.h"

#include "core/Engine.h"
#include "core/EngineError.h"
#include "core/ServiceAccount.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QUrl>

namespace {

const QString PublicIPOpen = QStringLiteral("<PublicIP>");
const QString PublicIPClose = QStringLiteral("</PublicIP>");
const QString NameOpen = QStringLiteral("<Name>");
const QString NameClose = QStringLiteral("</Name>");
const QString PassOpen = QStringLiteral("<Pass>");
const QString PassClose = QStringLiteral("</Pass>");

// The text after the open tag at open and before close; empty when close comes first.
QString between(const QString& text, qsizetype open, qsizetype openLength, qsizetype close) {
    const qsizetype start = open + openLength;
    return close > start ? text.mid(start, close - start) : QString();
}

QString parameter(const QString& name, const QString& value) {
    // Example: name "key" and value "a b" give "&key=a%20b".
    return QLatin1Char('&') + name + QLatin1Char('=') + EncodedValue(value);
}

QString command(const QString& name) {
    return QStringLiteral("&command=") + name;
}

} // namespace

QString EncodedValue(const QString& value) {
    // The bytes come from the local 8-bit encoding, so non-ASCII text is encoded by the system
    // locale; the percent-encoded result is pure ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(value.toLocal8Bit().toPercentEncoding());
}

QString ServiceQueryPrefix(const ServiceAccount& account) {
    // The license value opens the query and so takes no "&"; every later parameter adds its own.
    return QStringLiteral("/qelt-update.php?license=") + EncodedValue(account.accountId) +
           parameter(QStringLiteral("customer"), account.customerId) +
           parameter(QStringLiteral("key"), account.customerKey);
}

QString GetIPCommand(const QString& accessKey) {
    return command(QStringLiteral("getip")) + parameter(QStringLiteral("accesskey"), accessKey);
}

QString UpdateIPCommand(const QString& localIP, const QString& version) {
    return command(QStringLiteral("updateip")) + parameter(QStringLiteral("localip"), localIP) +
           parameter(QStringLiteral("version"), version);
}

QString GetUsersCommand() {
    return command(QStringLiteral("getusers"));
}

QString TestUserCommand(const QString& name) {
    return command(QStringLiteral("testuser")) + parameter(QStringLiteral("name"), name);
}

QString AddUserCommand(const QString& name, const QString& password) {
    return command(QStringLiteral("adduser")) + parameter(QStringLiteral("name"), name) +
           parameter(QStringLiteral("pass"), password);
}

QString EditUserCommand(const QString& name, const QString& password) {
    return command(QStringLiteral("edituser")) + parameter(QStringLiteral("name"), name) +
           parameter(QStringLiteral("pass"), password);
}

QString DelUserCommand(const QString& name) {
    return command(QStringLiteral("deluser")) + parameter(QStringLiteral("name"), name);
}

QString MaskedServiceUrl(const QString& url) {
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    if (query < 0)
        return url;
    // Only the text after the first "?" is split. Example: "?license=L&key=K&accesskey=A" becomes
    // "?license=L&key=***&accesskey=***".
    QStringList pairs = url.mid(query + 1).split(QLatin1Char('&'));
    for (QString& pair : pairs) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(equals);
        if (equals >= 0 && (name == QLatin1String("key") || name == QLatin1String("accesskey") ||
                            name == QLatin1String("pass")))
            pair = name + QStringLiteral("=***");
    }
    return url.left(query + 1) + pairs.join(QLatin1Char('&'));
}

QString TrimmedReply(const QString& reply) {
    qsizetype begin = 0;
    qsizetype end = reply.size();
    // Every character up to code 32 is stripped, controls such as NUL included, not only blanks; "
    // \r\n201 :: x\r\n" becomes "201 :: x".
    while (begin < end && reply.at(begin).unicode() <= 32)
        ++begin;
    while (end > begin && reply.at(end - 1).unicode() <= 32)
        --end;
    return reply.mid(begin, end - begin);
}

bool ReplyHasCode(const QString& reply, const QString& code) {
    return reply.contains(code);
}

std::optional<QString> ReplyPublicIP(const QString& reply) {
    const qsizetype open = reply.indexOf(PublicIPOpen);
    const qsizetype close = reply.indexOf(PublicIPClose);
    // Only the first of each tag counts; a close tag before the open tag, or directly after it,
    // yields no value.
    if (open < 0 || close < 0 || close <= open + PublicIPOpen.size())
        return std::nullopt;
    return between(reply, open, PublicIPOpen.size(), close);
}

QList<QPair<QString, QString>> ReplyUserList(const QString& reply) {
    QList<QPair<QString, QString>> users;
    QString rest = reply;
    for (;;) {
        const qsizetype nameOpen = rest.indexOf(NameOpen);
        const qsizetype nameClose = rest.indexOf(NameClose);
        const qsizetype passOpen = rest.indexOf(PassOpen);
        const qsizetype passClose = rest.indexOf(PassClose);
        // Each round takes the first name and password tags of the rest, then cuts the rest after
        // its first </Pass>, so it always shrinks. Example:
        // "<Name>a</Name><Pass>p</Pass><Name>b</Name><Pass>q</Pass>" gives (a, p), then (b, q),
        // then finds no tags.
        if (nameOpen < 0 || nameClose < 0 || passOpen < 0 || passClose < 0)
            return users;
        users.append({between(rest, nameOpen, NameOpen.size(), nameClose),
                      between(rest, passOpen, PassOpen.size(), passClose)});
        rest = rest.mid(passClose + PassClose.size());
    }
}

QString OneLogLine(const QString& text) {
    QString line = text;
    // CR LF is replaced first; otherwise each of its two characters would become a blank. Example:
    // "a\r\nb\nc" becomes "a: b c".
    line.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

ServiceRequest::ServiceRequest(Engine& engine, std::atomic<bool>& inFlight, QObject* parent)
    : QObject(parent), engine_(engine), inFlight_(inFlight) {
    connect(&engine_, &Engine::requestsCutOff, this, &ServiceRequest::abort);
}

QString ServiceRequest::send(const QString& commandPart) {
    // The caller's re-entry guard keeps this from happening; a second reply would escape abort().
    if (reply_)
        throw EngineError(QStringLiteral("A request to the update service is already under way"));

    const QString address =
        engine_.settings().ipServer + engine_.serviceQueryPrefix() + commandPart;
    // Logged masked before the checks below, so even a rejected address appears in the log without
    // its secret values.
    engine_.WriteLog(LogSys, QStringLiteral("HTTP command: ") + MaskedServiceUrl(address));

    // Anything else would make the network library read a file or answer by itself.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        throw EngineError(QStringLiteral("The update service address %1 is not usable: set "
                                         "[IPCheck] IPServer in Engine.ini to http:// or "
                                         "https:// and a host name, without a trailing slash")
                              .arg(MaskedServiceUrl(address)));

    // A client of its own per request: no connection, cookie or proxy outlives it.
    QNetworkAccessManager manager;
    // No proxy, no followed redirects, no HTTP/2 and Connection close keep each request one direct
    // exchange with the host named in the address.
    manager.setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setRawHeader("Connection", "close");
    // The transfer time-out ends the reply with OperationCanceledError, which failure() reports as
    // a time-out.
    request.setTransferTimeout(timeoutMs_);

    aborted_ = false;
    inFlight_ = true;
    // Runs on every exit, throws included, so the next send() is not refused and the shutdown does
    // not see a finished request as in flight.
    const auto done = qScopeGuard([this] {
        reply_ = nullptr;
        inFlight_ = false;
    });
    QNetworkReply* reply = manager.get(request);
    reply_ = reply;
    QEventLoop wait;
    connect(reply, &QNetworkReply::finished, &wait, &QEventLoop::quit);
    // Tested first because a finished() emitted before exec() would never quit the loop.
    if (!reply->isFinished())
        wait.exec();
    // The application is quitting under the nested loop.
    if (!reply->isFinished())
        abort();

    // A cut-off counts even when the answer came in just before it.
    if (aborted_ || reply->error() != QNetworkReply::NoError)
        throw EngineError(failure(*reply));
    // HTTP error statuses already surfaced as reply errors above. A 3xx reply is no error but is
    // not followed, so it yields the empty text, which holds no success code.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    if (status >= 300 && status < 400)
        return QString();
    return TrimmedReply(QString::fromLocal8Bit(body));
}

void ServiceRequest::abort() {
    if (!reply_)
        return;
    // send() tests this flag, not only the reply's error, so a cut-off counts as one even when the
    // answer was already complete.
    aborted_ = true;
    reply_->abort();
}

QString ServiceRequest::failure(QNetworkReply& reply) const {
    // Tested first: an abort also leaves OperationCanceledError, which would otherwise read as a
    // time-out.
    if (aborted_)
        return QStringLiteral("The request to the update service was cut off");
    // The transfer time-out ends a reply as a cancel does; only our own abort sets the flag.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        return QStringLiteral("Time-out: the update service did not answer within %1 s")
            .arg(timeoutMs_ / 1000.0);
    // The network library's own text for an HTTP status repeats the whole address, secrets
    // included.
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid())
        return QStringLiteral("HTTP/1.1 %1 %2")
            .arg(status.toInt())
            .arg(reply.attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    // Without an HTTP status the failure lies in the transport, and the network library's own text
    // describes it.
    return reply.errorString();
}
