#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <optional>

// The name=value pairs of a request in the order in which they count: names match without
// regard to letter case and the first pair of a name wins; values are kept exactly.
class RequestParams {
public:
    void append(const QString& name, const QString& value);
    bool contains(const QString& name) const;
    // Empty when the request has no such parameter.
    QString value(const QString& name) const;

private:
    const QPair<QString, QString>* find(const QString& name) const;

    QList<QPair<QString, QString>> pairs_;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// A request as the server received it.
struct RawRequest {
    QByteArray target; // path and query of the request line, still percent-encoded
    HeaderList headers;
    QByteArray body;
    QByteArray head; // the request line and the header lines exactly as received
    QString remoteAddr;
    int remotePort = 0;
};

struct BasicCredentials {
    QString user;
    QString password;
};

// What the request handler uses of a request.
struct WebRequest {
    QString document; // the percent-decoded path without the query
    RequestParams params;
    QStringList sessionCookies; // values of the session cookie, in the order sent
    std::optional<BasicCredentials> basic;
    QByteArray head;
    QString remoteAddr;
    int remotePort = 0;
};

inline const QByteArray PageContentType = QByteArrayLiteral("text/html; charset=utf-8");

struct WebReply {
    int status = 200;
    QByteArray contentType = PageContentType;
    QByteArray body;
    HeaderList headers;
    bool closeConnection = false;
};

inline const QString SessionCookieName = QStringLiteral("IDHTTPSESSIONID");

// Body pairs of a url-encoded form first, then the query's; the session cookies; the Basic
// credentials of the first Authorization header.
WebRequest ParseWebRequest(const RawRequest& raw);

// "%XX" sequences turned into bytes (a malformed one stays as it is), read as UTF-8.
QString PercentDecoded(const QByteArray& text, bool plusIsSpace);
// The pairs of "a=1&b=2"; a piece without "=" is a name with an empty value.
QList<QPair<QString, QString>> ParseUrlEncoded(const QByteArray& text);

// The header log line: the request line, then each header line, each ending with CR LF; the
// value of an Authorization header and of an "accesskey" parameter become "***".
QString MaskedHead(const QByteArray& head);

// Whether a Connection header asks to keep the connection open ("keep-alive", any case).
bool WantsKeepAlive(const QByteArray& connectionHeader);
