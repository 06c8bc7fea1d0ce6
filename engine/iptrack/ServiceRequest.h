#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <atomic>
#include <optional>

class Engine;
class QNetworkReply;
struct ServiceAccount;

// A parameter value as it goes into a query: the text's 8-bit bytes with everything but letters,
// digits and "-._~" written as "%XX".
QString EncodedValue(const QString& value);

// "/qelt-update.php?license=..&customer=..&key=..": the part of every request that names the
// installation.
QString ServiceQueryPrefix(const ServiceAccount& account);

// The command parts of the seven commands: what follows the query prefix.
QString GetIPCommand(const QString& accessKey);
QString UpdateIPCommand(const QString& localIP, const QString& version);
QString GetUsersCommand();
QString TestUserCommand(const QString& name);
QString AddUserCommand(const QString& name, const QString& password);
QString EditUserCommand(const QString& name, const QString& password);
QString DelUserCommand(const QString& name);

// The success codes the replies are searched for.
inline const QString CodeGetIP = QStringLiteral("201 ::");
inline const QString CodeGetIPAgain = QStringLiteral("302 ::");
inline const QString CodeUpdateIP = QStringLiteral("202 ::");
inline const QString CodeUpdateIPAgain = QStringLiteral("301 ::");
inline const QString CodeGetUsers = QStringLiteral("203 ::");
inline const QString CodeDelUser = QStringLiteral("204 ::");
inline const QString CodeAddUser = QStringLiteral("205 ::");
inline const QString CodeEditUser = QStringLiteral("206 ::");
inline const QString CodeTestUser = QStringLiteral("207 :");

// A request address as the log may show it: the values of key, accesskey and pass become "***".
// Works on an encoded address, where a value holds no "&".
QString MaskedServiceUrl(const QString& url);

// The reply without its leading and trailing characters 0 to 32.
QString TrimmedReply(const QString& reply);

bool ReplyHasCode(const QString& reply, const QString& code);
// The text between the first <PublicIP> and the first </PublicIP>; absent when a tag is missing
// or nothing lies between them.
std::optional<QString> ReplyPublicIP(const QString& reply);
// The (name, password) pairs of a getusers reply in reply order.
QList<QPair<QString, QString>> ReplyUserList(const QString& reply);

// A text on one log line: each CR LF becomes ": ", any other line break a blank.
QString OneLogLine(const QString& text);

// One request to the update service at a time, on the main thread. send() blocks its caller in
// a nested event loop, so windows and timers keep running meanwhile; the in-flight flag tells
// the shutdown that a request is under way.
class ServiceRequest : public QObject {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 20000;

    // inFlight: Engine::IPRequestActive or Engine::UsersRequestActive. The request is cut off
    // when the engine shuts down.
    ServiceRequest(Engine& engine, std::atomic<bool>& inFlight, QObject* parent = nullptr);

    // Longest wait for the connection and for each part of the answer.
    void setTimeout(int ms) { timeoutMs_ = ms; }
    int timeout() const { return timeoutMs_; }

    // Sends IPServer + query prefix + commandPart and returns the trimmed reply text; a redirect
    // gives an empty text. Raises EngineError on a transport failure, a time-out, an HTTP error
    // status, or when cut off.
    QString send(const QString& commandPart);

public slots:
    // Ends the request in flight, if any; its send() raises.
    void abort();

private:
    QString failure(QNetworkReply& reply) const;

    Engine& engine_;
    std::atomic<bool>& inFlight_;
    int timeoutMs_ = DefaultTimeoutMs;
    QPointer<QNetworkReply> reply_;
    bool aborted_ = false;
};
