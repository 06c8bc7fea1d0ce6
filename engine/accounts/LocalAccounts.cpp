/*
 * Keeps the local web accounts of [Accounts] in memory behind one mutex and checks log-ins against
 * them. LoadLocalAccounts or reload fill the list from the file, the editing calls change it, and
 * SaveLocalAccounts writes it back with clear passwords turned into verifiers. Each change raises
 * a generation counter and empties a cache of keyed hashes of name and password that verified, so
 * a repeated log-in skips the slow check. That check runs outside the mutex, at most
 * MaxConcurrentHashes at once through a semaphore.
 */
#include "accounts/LocalAccounts.h"

#include "accounts/AccountNames.h"
#include "accounts/PasswordVerifier.h"
#include "core/EngineError.h"
#include "core/IniFile.h"
#include "core/ServiceAccount.h"

#include <QMutexLocker>
#include <QSemaphoreReleaser>
#include <QtEndian>
#include <algorithm>
#include <sodium.h>

namespace {

const QString AccountsSection = QStringLiteral("Accounts");

} // namespace

// The cache secret is drawn anew for each instance, so cache keys differ from one run to the next.
LocalAccounts::LocalAccounts() : cacheSecret_(crypto_generichash_KEYBYTES, Qt::Uninitialized) {
    if (sodium_init() < 0)
        throw EngineError(QStringLiteral("The cryptographic library could not be initialised"));
    randombytes_buf(cacheSecret_.data(), static_cast<size_t>(cacheSecret_.size()));
}

void LocalAccounts::LoadLocalAccounts(IniFile& ini, const ServiceAccount& account) {
    // Without a web user and password (no Service.ini) there is nothing sound to seed: an
    // account with an empty password would let anyone in.
    if (ini.readSection(AccountsSection).isEmpty() && isValidName(account.webUser) &&
        !account.webPassword.isEmpty())
        ini.writeString(AccountsSection, account.webUser,
                        MakePasswordVerifier(account.webPassword));
    // Seeding writes to the file first, so reload takes the seeded account like any other entry.
    reload(ini);
}

void LocalAccounts::reload(const IniFile& ini) {
    // The file is read before the lock is taken; only the list itself needs it.
    const IniEntries entries = ini.readSection(AccountsSection);
    QMutexLocker lock(&mutex_);
    accounts_.clear();
    for (const auto& [name, verifier] : entries) {
        // Entries are kept in file order; a name that breaks isValidName or matches an earlier one
        // without regard to case is dropped, so with "Bob" then "bob" only "Bob" stays.
        if (isValidName(name) && !nameTaken(name, -1))
            accounts_.append({name, verifier});
    }
    changed();
}

void LocalAccounts::SaveLocalAccounts(IniFile& ini) {
    QMutexLocker lock(&mutex_);
    IniEntries entries;
    entries.reserve(accounts_.size());
    // A clear password is hashed in place under the lock, so the list in memory holds verifiers
    // afterwards too.
    for (LocalAccount& account : accounts_) {
        if (!IsPasswordVerifier(account.verifier))
            account.verifier = MakePasswordVerifier(account.verifier);
        entries.append({account.name, account.verifier});
    }
    ini.replaceSection(AccountsSection, entries);
}

// Looks up under the lock, checks the password with the lock released, then caches a success under
// the lock again.
bool LocalAccounts::VerifyLocalAccount(const QString& name, const QString& password) {
    const QByteArray key = cacheKey(name, password);
    QString stored;
    quint64 generation = 0;
    {
        QMutexLocker lock(&mutex_);
        // The key covers name and password, so a wrong password for a cached name misses and goes
        // through the hash.
        if (verified_.contains(key))
            return true;
        // Names compare exactly here, unlike the case-blind uniqueness rule: "bob" does not log in
        // as "Bob".
        const auto it = std::find_if(accounts_.cbegin(), accounts_.cend(),
                                     [&](const LocalAccount& a) { return a.name == name; });
        if (it == accounts_.cend())
            return false;
        // Copies of the verifier and the generation let the hash run without the lock.
        stored = it->verifier;
        generation = generation_;
    }

    bool accepted = false;
    {
        // Each hash takes tens of megabytes: a flood of log-ins must queue, not exhaust memory.
        hashSlots_.acquire();
        // The releaser gives the slot back even when CheckPassword throws.
        QSemaphoreReleaser release(hashSlots_);
        accepted = CheckPassword(stored, password);
    }
    if (accepted) {
        QMutexLocker lock(&mutex_);
        // A change while hashing may have removed or altered the account: remember nothing then.
        if (generation_ == generation)
            verified_.insert(key);
    }
    return accepted;
}

// A copy taken under the lock, so the caller may read it while other threads change the list.
QList<LocalAccount> LocalAccounts::accounts() const {
    QMutexLocker lock(&mutex_);
    return accounts_;
}

bool LocalAccounts::add(const QString& name, const QString& password) {
    if (!isValidName(name))
        return false;
    // Hashing before the lock keeps the mutex free during the slow work; the name is checked after
    // it, so no other add can come between check and append.
    const QString verifier = MakePasswordVerifier(password);
    QMutexLocker lock(&mutex_);
    if (nameTaken(name, -1))
        return false;
    accounts_.append({name, verifier});
    changed();
    return true;
}

bool LocalAccounts::rename(int index, const QString& newName) {
    QMutexLocker lock(&mutex_);
    // The row's own index is excepted, so "bob" at row 0 may become "Bob".
    if (index < 0 || index >= accounts_.size() || !isValidName(newName) ||
        nameTaken(newName, index))
        return false;
    accounts_[index].name = newName;
    changed();
    return true;
}

void LocalAccounts::setPassword(int index, const QString& password) {
    // Hashed before the lock as in add; for a missing row the verifier is discarded.
    const QString verifier = MakePasswordVerifier(password);
    QMutexLocker lock(&mutex_);
    if (index < 0 || index >= accounts_.size())
        return;
    accounts_[index].verifier = verifier;
    changed();
}

void LocalAccounts::remove(int index) {
    QMutexLocker lock(&mutex_);
    if (index < 0 || index >= accounts_.size())
        return;
    accounts_.removeAt(index);
    changed();
}

bool LocalAccounts::isValidName(const QString& name) {
    // Beyond the rules of the list, a name must read back from [Accounts] as it was written:
    // the file trims keys, splits lines, and takes "[" and ";" at the start for other lines.
    return !name.isEmpty() && !name.contains(u'=') && !name.contains(u'\r') &&
           !name.contains(u'\n') && name.trimmed() == name && !name.startsWith(u'[') &&
           !name.startsWith(u';');
}

// Reads accounts_, so the caller holds mutex_.
bool LocalAccounts::nameTaken(const QString& name, int except) const {
    return CheckAccountName(accounts_, name, except) == NameCheck::Taken;
}

void LocalAccounts::changed() {
    // A verification hashing during this change sees a new generation and caches nothing.
    ++generation_;
    verified_.clear();
}

QByteArray LocalAccounts::cacheKey(const QString& name, const QString& password) const {
    // The name's length comes first so that no other split of the same bytes gives the same key.
    const QByteArray nameBytes = name.toUtf8();
    const QByteArray passwordBytes = password.toUtf8();
    // Fixed at eight little-endian bytes so the key is the same on any host. Name "ab" with
    // password "c" and name "a" with "bc" both give the bytes "abc", but the prefixes 2 and 1
    // differ.
    const quint64 nameLength = qToLittleEndian(static_cast<quint64>(nameBytes.size()));

    // Keyed BLAKE2b through crypto_generichash, with the per-instance secret as key.
    QByteArray key(crypto_generichash_BYTES, Qt::Uninitialized);
    crypto_generichash_state state;
    crypto_generichash_init(&state,
                            reinterpret_cast<const unsigned char*>(cacheSecret_.constData()),
                            static_cast<size_t>(cacheSecret_.size()), key.size());
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(&nameLength),
                              sizeof nameLength);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(nameBytes.constData()),
                              static_cast<unsigned long long>(nameBytes.size()));
    crypto_generichash_update(&state,
                              reinterpret_cast<const unsigned char*>(passwordBytes.constData()),
                              static_cast<unsigned long long>(passwordBytes.size()));
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(key.data()), key.size());
    return key;
}
