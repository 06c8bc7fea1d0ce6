/*
 * Keeps the service's web users as two lists, the edited one and the snapshot last loaded from or
 * applied to the service, and runs the user commands through one ServiceRequest.
 * ServiceUserCommand logs a start line, sends the command, and then either takes a getusers reply
 * into both lists or logs success or failure by the reply code. Edits check names with the shared
 * account rules and emit changed, except those refused or leaving the row as it was.
 */
#include "accounts/ServiceUsers.h"

#include "core/Engine.h"
#include "core/EngineError.h"

namespace {

QString startLine(ServiceUserKind kind) {
    switch (kind) {
    case ServiceUserKind::Load:
        return QStringLiteral("Loading server web users ...");
    case ServiceUserKind::Test:
        return QStringLiteral("Testing server web user ...");
    case ServiceUserKind::Add:
        return QStringLiteral("Adding server web user ...");
    case ServiceUserKind::Edit:
        return QStringLiteral("Editing server web user ...");
    case ServiceUserKind::Delete:
        return QStringLiteral("Deleting server web user ...");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// Why a name the service sent cannot stand in the list; it names the name.
QString refusal(NameCheck check, const QString& name) {
    switch (check) {
    case NameCheck::Empty:
        return QStringLiteral("The service sent a web user without a name");
    case NameCheck::HoldsEquals:
        return QStringLiteral("The server web user name \"%1\" holds \"=\"").arg(name);
    // Taken is the only other check CheckAccountName gives.
    default:
        return QStringLiteral("The server web user name \"%1\" is already in the list").arg(name);
    }
}

} // namespace

ServiceUsers::ServiceUsers(Engine& engine, QObject* parent)
    : QObject(parent), engine_(engine), request_(engine, engine.UsersRequestActive) {
    // load runs each time the engine emits serviceUsersLoadRequested.
    connect(&engine_, &Engine::serviceUsersLoadRequested, this, &ServiceUsers::load);
}

bool ServiceUsers::load() {
    return ServiceUserCommand(ServiceUserKind::Load, GetUsersCommand());
}

bool ServiceUsers::ServiceUserCommand(ServiceUserKind kind, const QString& commandPart) {
    // After the shutdown the log is closed and the requests are cut off.
    if (engine_.appClosing())
        return false;
    engine_.WriteLog(LogLog, startLine(kind));
    QString reply;
    try {
        reply = request_.send(commandPart);
    } catch (const EngineError& e) {
        logException(e.message());
        return false;
    }

    switch (kind) {
    case ServiceUserKind::Load:
        return takeUserList(reply);
    case ServiceUserKind::Test:
        // A false from Test means the reply lacked CodeTestUser; UserAccounts::add treats that as
        // a taken name.
        return outcome(reply, CodeTestUser, QStringLiteral("User name available"),
                       QStringLiteral("User name already registered"));
    case ServiceUserKind::Delete:
        return outcome(reply, CodeDelUser, QStringLiteral("User deleted successfully"),
                       QStringLiteral("Error when deleting user"));
    case ServiceUserKind::Add:
        return outcome(reply, CodeAddUser, QStringLiteral("User added successfully"),
                       QStringLiteral("Error when adding user"));
    case ServiceUserKind::Edit:
        return outcome(reply, CodeEditUser, QStringLiteral("User edited successfully"),
                       QStringLiteral("Error when editing user"));
    }
    return false;
}

// Fills both lists from a getusers reply. With users "A", "B", "a", the third is refused as taken:
// both lists hold "A" and "B", changed is emitted, the refusal logged and false returned.
bool ServiceUsers::takeUserList(const QString& reply) {
    if (!ReplyHasCode(reply, CodeGetUsers)) {
        engine_.WriteLog(LogLog, QStringLiteral("Error when retrieving server web users"));
        return false;
    }
    const QList<QPair<QString, QString>> pairs = ReplyUserList(reply);
    // Cleared before any name is checked, so pending edits are lost even when the reply is
    // refused.
    users_.clear();
    for (const auto& [name, password] : pairs) {
        const NameCheck check = checkName(name);
        if (check != NameCheck::Accepted) {
            // The snapshot takes the users kept: with the old one, Accept would delete on the
            // service the users that the list could not show.
            snapshot_ = users_;
            emit changed();
            logException(refusal(check, name));
            return false;
        }
        users_.append({name, password});
    }
    snapshot_ = users_;
    emit changed();
    // Both lists are already replaced and changed emitted, yet an empty list counts as a failure.
    if (users_.isEmpty()) {
        engine_.WriteLog(LogErr,
                         QStringLiteral("No server web user found or error when retrieving"));
        return false;
    }
    engine_.WriteLog(LogLog, QStringLiteral("Server web users retrieved successfully"));
    return true;
}

bool ServiceUsers::outcome(const QString& reply, const QString& code, const QString& success,
                           const QString& failure) {
    const bool succeeded = ReplyHasCode(reply, code);
    engine_.WriteLog(LogLog, succeeded ? success : failure);
    return succeeded;
}

void ServiceUsers::logException(const QString& message) {
    // Nothing is logged once the program closes, as in ServiceUserCommand.
    if (!engine_.appClosing())
        engine_.WriteLog(LogErr,
                         QStringLiteral("Exception raised when loading server web users: ") +
                             OneLogLine(message));
}

NameCheck ServiceUsers::checkName(const QString& name, int except) const {
    return CheckAccountName(users_, name, except);
}

bool ServiceUsers::append(const QString& name, const QString& password) {
    if (checkName(name) != NameCheck::Accepted)
        return false;
    users_.append({name, password});
    emit changed();
    return true;
}

NameCheck ServiceUsers::rename(int index, const QString& name) {
    if (index < 0 || index >= users_.size())
        return NameCheck::Accepted;
    const NameCheck check = checkName(name, index);
    // The row itself is excepted, so a case-only change is accepted; an identical name emits
    // nothing.
    if (check == NameCheck::Accepted && users_[index].name != name) {
        users_[index].name = name;
        emit changed();
    }
    return check;
}

void ServiceUsers::setPassword(int index, const QString& password) {
    if (index < 0 || index >= users_.size())
        return;
    users_[index].password = password;
    emit changed();
}

void ServiceUsers::remove(int index) {
    if (index < 0 || index >= users_.size())
        return;
    users_.removeAt(index);
    emit changed();
}

// Emits changed even when the lists were already equal.
void ServiceUsers::restoreSnapshot() {
    users_ = snapshot_;
    emit changed();
}

void ServiceUsers::takeSnapshot() {
    snapshot_ = users_;
}
