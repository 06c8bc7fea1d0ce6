#pragma once

#include <QString>

// What a list of user names says to a name: accepted, or why not.
enum class NameCheck {
    Accepted,
    Empty,
    HoldsEquals,
    Taken,      // the list holds it already, letter case aside
    Unstorable, // a local account's name that [Accounts] could not give back as written
};

// The name rules shared by the local accounts and the service's users: not empty, no "=",
// unique in the list without regard to letter case. except: the row whose own name does not
// count. accounts: any list of entries with a name.
template <typename Accounts>
NameCheck CheckAccountName(const Accounts& accounts, const QString& name, int except = -1) {
    if (name.isEmpty())
        return NameCheck::Empty;
    if (name.contains(QLatin1Char('=')))
        return NameCheck::HoldsEquals;
    for (int i = 0; i < accounts.size(); ++i) {
        if (i != except && accounts[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return NameCheck::Taken;
    }
    return NameCheck::Accepted;
}
