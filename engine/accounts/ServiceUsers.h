#pragma once

#include "accounts/AccountNames.h"
#include "iptrack/ServiceRequest.h"

#include <QList>
#include <QObject>
#include <QString>

class Engine;

// A web user that the update service keeps for the installation. The password is the one the
// service sent, or the one the operator typed; it lives in memory only.
struct ServiceUser {
    QString name;
    QString password;
};
using ServiceUserList = QList<ServiceUser>;

// The five user commands of the update service.
enum class ServiceUserKind { Load, Test, Add, Edit, Delete };

// The service's web users: ServiceUsers, the list the operator edits, and ServiceUsersSnapshot,
// the list as last loaded from the service or applied to it. Accept sends their differences.
// Main thread only; the start-up loads it once.
class ServiceUsers : public QObject {
    Q_OBJECT
public:
    // Loads at the engine's start-up step; create it before the engine's start-up runs.
    explicit ServiceUsers(Engine& engine, QObject* parent = nullptr);

    // One user command: logs it, sends it with UsersRequestActive and takes its effect on the
    // lists. True on success. Once the program closes it sends and logs nothing.
    bool ServiceUserCommand(ServiceUserKind kind, const QString& commandPart);

    const ServiceUserList& users() const { return users_; }
    const ServiceUserList& snapshot() const { return snapshot_; }

    // The name rules of the list: not empty, no "=", unique without regard to letter case.
    // except: the row whose own name does not count.
    NameCheck checkName(const QString& name, int except = -1) const;
    // False, and nothing changes, when the name breaks the rules.
    bool append(const QString& name, const QString& password);
    // A refused name leaves the row as it was. The row operations leave alone a row that does
    // not exist.
    NameCheck rename(int index, const QString& name);
    void setPassword(int index, const QString& password);
    void remove(int index);
    // The pending changes are dropped: the list becomes the snapshot again.
    void restoreSnapshot();
    // The service holds the list now: the snapshot becomes a copy of it.
    void takeSnapshot();

public slots:
    // getusers; pending changes are lost when it succeeds.
    bool load();

signals:
    // ServiceUsers changed.
    void changed();

private:
    bool takeUserList(const QString& reply);
    bool outcome(const QString& reply, const QString& code, const QString& success,
                 const QString& failure);
    void logException(const QString& message);

    Engine& engine_;
    ServiceRequest request_;
    ServiceUserList users_;
    ServiceUserList snapshot_;
};
