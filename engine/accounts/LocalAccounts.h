#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QString>

class IniFile;
struct ServiceAccount;

struct LocalAccount {
    QString name;
    QString verifier; // or a clear password from an older file, replaced at the next save
};

// The local web accounts of [Accounts]. Names are unique without regard to case and hold no
// "="; log-in compares them exactly. Every access takes the lock, so request threads can
// verify while the main thread changes the list.
class LocalAccounts {
public:
    // Concurrent Argon2id computations; each takes about 64 MiB.
    static constexpr int MaxConcurrentHashes = 2;

    LocalAccounts();

    // Seeds [Accounts] with the service's web user when the section is missing or empty, then
    // loads it in file order.
    void LoadLocalAccounts(IniFile& ini, const ServiceAccount& account);
    // Loads [Accounts] again without seeding (the users window's Cancel).
    void reload(const IniFile& ini);
    // Replaces [Accounts] by the list, clear passwords turned into verifiers.
    void SaveLocalAccounts(IniFile& ini);

    bool VerifyLocalAccount(const QString& name, const QString& password);

    QList<LocalAccount> accounts() const;
    // False when the name breaks the name rules: taken without regard to case, holds "=", or
    // could not be stored in [Accounts] as it is (isValidName).
    bool add(const QString& name, const QString& password);
    bool rename(int index, const QString& newName);
    void setPassword(int index, const QString& password);
    void remove(int index);

    // Not empty, no "=" or line break, no blank at either end, not starting with "[" or ";".
    static bool isValidName(const QString& name);

private:
    bool nameTaken(const QString& name, int except) const;
    void changed(); // caller holds mutex_
    QByteArray cacheKey(const QString& name, const QString& password) const;

    mutable QMutex mutex_;
    QList<LocalAccount> accounts_;
    // Keyed hashes of name and password that verified since the last change of the list.
    QSet<QByteArray> verified_;
    quint64 generation_ = 0;
    QByteArray cacheSecret_;
    QSemaphore hashSlots_{MaxConcurrentHashes};
};
