#pragma once

#include "accounts/ServiceUsers.h"

#include <QObject>
#include <QString>
#include <optional>

class Engine;

// The two tabs of the users window, one per kind of web account.
enum class UsersTab { Server, Local };

// What the operator does in the users window, on both kinds of account: the local accounts of
// the engine, which count at once, and the service's web users, whose changes wait for Accept.
// Edit and delete act on the row the operator selected last in the tab's list. Nothing starts
// while busy(): one users request is never started inside another.
class UserAccounts : public QObject {
    Q_OBJECT
public:
    // Adding stops at this many service users; a load may bring more.
    static constexpr int ServiceUsersLimit = 10;

    struct EditTarget {
        int index;
        QString name;
        bool nameEditable; // only a local account's name is changed in the edit dialog
    };

    UserAccounts(Engine& engine, ServiceUsers& serviceUsers, QObject* parent = nullptr);

    ServiceUsers& serviceUsers() { return serviceUsers_; }

    // A users request waits for the service, or an operation that sends them is under way (it
    // may be showing a warning between two requests).
    bool busy() const;

    // Row numbers from 1, as the operator selected them; both are 1 at first.
    int rememberedRow(UsersTab tab) const;
    void rememberRow(UsersTab tab, int row);

    // Blank fields add nothing; neither does a name the list refuses. A service user is added
    // after the service has called the name free, and sent only at Accept.
    void add(UsersTab tab, const QString& name, const QString& password);
    // The remembered row to edit, if it exists and nothing is busy.
    std::optional<EditTarget> editTarget(UsersTab tab) const;
    // What the edit dialog gave: a local account's new name (the check of a refused name is
    // returned and the row keeps its old one) and a new password unless it is empty. Not while
    // busy(): the dialog does not close while a request waits.
    NameCheck applyEdit(UsersTab tab, const EditTarget& target, const QString& name,
                        const QString& password);
    // A name changed in place in a list. Not while busy(): the caller asks first.
    NameCheck rename(UsersTab tab, int index, const QString& name);
    // The remembered row goes; no question is asked.
    bool deleteRow(UsersTab tab);
    bool reload();
    // Deletions, then changes, then additions go to the service; any failure is shown, the
    // other steps still run and the list is loaded again. Then the local accounts are saved.
    // False when nothing was done (busy, or the program closed meanwhile). Raises when
    // Engine.ini cannot be written.
    bool accept();
    // Both lists back to what was last loaded or applied.
    bool cancel();

signals:
    // A warning for the operator, by the name of its wcb_ constant.
    void warning(const QString& constant);
    void localAccountsChanged();

private:
    // Runs one command of Accept; a failure is shown and noted. False once the program closes.
    bool acceptStep(ServiceUserKind kind, const QString& commandPart, const char* failure,
                    bool& failed);

    Engine& engine_;
    ServiceUsers& serviceUsers_;
    int serverRow_ = 1;
    int localRow_ = 1;
    bool running_ = false;
};
