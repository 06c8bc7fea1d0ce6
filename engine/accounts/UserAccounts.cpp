/*
 * Carries out the users window's actions on two tabs: the local accounts held by the engine and
 * the service's users in ServiceUsers, with one remembered row per tab. Most actions first check
 * busy(), which covers a service request in flight and a running add, reload or accept, so a
 * second action is refused while one is under way. Local changes apply at once and emit
 * localAccountsChanged; service changes stay in ServiceUsers until accept sends their differences
 * from the snapshot and applies the account settings.
 */
#include "accounts/UserAccounts.h"

#include "core/Engine.h"

#include <QScopeGuard>
#include <algorithm>

namespace {

// Nothing but blanks and control characters.
bool blank(const QString& text) {
    // Code units up to 32 are space and C0 controls; an empty string counts as blank, so "" and "
    // \t" both are.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 32; });
}

// Storability is checked only after the list rules pass, so " bob" gives Unstorable while a taken
// name gives Taken.
NameCheck localNameCheck(const QList<LocalAccount>& accounts, const QString& name, int except) {
    const NameCheck check = CheckAccountName(accounts, name, except);
    if (check == NameCheck::Accepted && !LocalAccounts::isValidName(name))
        return NameCheck::Unstorable;
    return check;
}

// Exact match, unlike the case-blind uniqueness rule; the pointer stays valid while the list is
// unchanged.
const ServiceUser* named(const ServiceUserList& list, const QString& name) {
    const auto it = std::find_if(list.cbegin(), list.cend(),
                                 [&](const ServiceUser& user) { return user.name == name; });
    return it == list.cend() ? nullptr : &*it;
}

} // namespace

UserAccounts::UserAccounts(Engine& engine, ServiceUsers& serviceUsers, QObject* parent)
    : QObject(parent), engine_(engine), serviceUsers_(serviceUsers) {}

bool UserAccounts::busy() const {
    return engine_.UsersRequestActive || running_;
}

int UserAccounts::rememberedRow(UsersTab tab) const {
    // Rows are stored 1-based: callers subtract one, so row 1 is index 0.
    return tab == UsersTab::Server ? serverRow_ : localRow_;
}

void UserAccounts::rememberRow(UsersTab tab, int row) {
    (tab == UsersTab::Server ? serverRow_ : localRow_) = row;
}

void UserAccounts::add(UsersTab tab, const QString& name, const QString& password) {
    if (busy() || blank(name) || blank(password))
        return;
    if (tab == UsersTab::Local) {
        if (engine_.localAccounts().add(name, password))
            emit localAccountsChanged();
        return;
    }
    // The limit is checked before the service is asked.
    if (serviceUsers_.users().size() >= ServiceUsersLimit) {
        emit warning(QStringLiteral("wcb_ErrorLimit"));
        return;
    }
    running_ = true;
    // Resets running_ on every way out of the function.
    const auto done = qScopeGuard([this] { running_ = false; });
    // A failed request counts as a taken name too.
    if (!serviceUsers_.ServiceUserCommand(ServiceUserKind::Test, TestUserCommand(name))) {
        if (!engine_.appClosing())
            emit warning(QStringLiteral("wcb_UserInUse"));
        return;
    }
    // The list rules still apply: a name the service accepts but the list holds in another case is
    // not added.
    serviceUsers_.append(name, password);
}

std::optional<UserAccounts::EditTarget> UserAccounts::editTarget(UsersTab tab) const {
    if (busy())
        return std::nullopt;
    const int index = rememberedRow(tab) - 1;
    if (tab == UsersTab::Server) {
        const ServiceUserList& users = serviceUsers_.users();
        if (index < 0 || index >= users.size())
            return std::nullopt;
        return EditTarget{index, users[index].name, false};
    }
    const QList<LocalAccount> accounts = engine_.localAccounts().accounts();
    if (index < 0 || index >= accounts.size())
        return std::nullopt;
    return EditTarget{index, accounts[index].name, true};
}

NameCheck UserAccounts::applyEdit(UsersTab tab, const EditTarget& target, const QString& name,
                                  const QString& password) {
    // On the server tab only a non-empty password is taken; the name stays as it was.
    if (tab == UsersTab::Server) {
        if (!password.isEmpty())
            serviceUsers_.setPassword(target.index, password);
        return NameCheck::Accepted;
    }
    const NameCheck check =
        name == target.name ? NameCheck::Accepted : rename(tab, target.index, name);
    // The password is set even when the rename was refused.
    if (!password.isEmpty()) {
        engine_.localAccounts().setPassword(target.index, password);
        emit localAccountsChanged();
    }
    return check;
}

NameCheck UserAccounts::rename(UsersTab tab, int index, const QString& name) {
    if (tab == UsersTab::Server)
        return serviceUsers_.rename(index, name);
    LocalAccounts& accounts = engine_.localAccounts();
    // Checked on a copy of the list, then LocalAccounts::rename checks again under its lock; the
    // signal goes out only when both pass.
    const NameCheck check = localNameCheck(accounts.accounts(), name, index);
    if (check == NameCheck::Accepted && accounts.rename(index, name))
        emit localAccountsChanged();
    return check;
}

bool UserAccounts::deleteRow(UsersTab tab) {
    if (busy())
        return false;
    const int index = rememberedRow(tab) - 1;
    if (tab == UsersTab::Server) {
        // A missing row is left alone by remove, yet true is still returned.
        serviceUsers_.remove(index);
        return true;
    }
    engine_.localAccounts().remove(index);
    emit localAccountsChanged();
    return true;
}

bool UserAccounts::reload() {
    if (busy())
        return false;
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });
    serviceUsers_.load();
    return true;
}

bool UserAccounts::accept() {
    if (busy())
        return false;
    running_ = true;
    const auto done = qScopeGuard([this] { running_ = false; });

    // Nothing changes the lists while this runs: every other operation waits for busy().
    const ServiceUserList users = serviceUsers_.users();
    const ServiceUserList snapshot = serviceUsers_.snapshot();
    bool failed = false;
    // Names match exactly, so a user renamed from "ann" to "anna" reaches the service as a delete
    // of "ann" and then an add of "anna"; a same-name password change becomes an edit.
    for (const ServiceUser& old : snapshot) {
        if (!named(users, old.name) &&
            !acceptStep(ServiceUserKind::Delete, DelUserCommand(old.name), "wcb_ErrorDelete",
                        failed))
            return false;
    }
    for (const ServiceUser& user : users) {
        const ServiceUser* old = named(snapshot, user.name);
        if (old && old->password != user.password &&
            !acceptStep(ServiceUserKind::Edit, EditUserCommand(user.name, user.password),
                        "wcb_ErrorEdit", failed))
            return false;
    }
    for (const ServiceUser& user : users) {
        if (!named(snapshot, user.name) &&
            !acceptStep(ServiceUserKind::Add, AddUserCommand(user.name, user.password),
                        "wcb_ErrorAdd", failed))
            return false;
    }

    // After any failed step the service's own list replaces both lists; otherwise the snapshot
    // becomes a copy of what was sent.
    if (failed)
        serviceUsers_.load();
    else
        serviceUsers_.takeSnapshot();
    if (engine_.appClosing())
        return false;
    engine_.ApplySettings(ApplyPart::ApplyAccounts);
    return true;
}

// False only when the program closes, which stops accept; a failed command sets failed and returns
// true so the remaining commands still go.
bool UserAccounts::acceptStep(ServiceUserKind kind, const QString& commandPart, const char* failure,
                              bool& failed) {
    if (serviceUsers_.ServiceUserCommand(kind, commandPart))
        return true;
    // The shutdown cut the request off: nothing more is sent or shown.
    if (engine_.appClosing())
        return false;
    emit warning(QString::fromLatin1(failure));
    failed = true;
    return true;
}

bool UserAccounts::cancel() {
    if (busy())
        return false;
    serviceUsers_.restoreSnapshot();
    // Unsaved local changes are dropped by reading [Accounts] again from the engine's ini.
    engine_.localAccounts().reload(engine_.engineIni());
    emit localAccountsChanged();
    return true;
}
