/*
 * Holds platform-facing helpers: the user's data folder, the address that local browsers should
 * use, random text from libsodium, and the summed size of files sharing a name prefix.
 */
#include "Helpers.h"

#include "EngineError.h"
#include "Platform.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <sodium.h>

QString GetUserAppDataFolder() {
    return QString::fromLocal8Bit(platform::AppDataFolder());
}

// Three passes, each reached only when the one before finds nothing. First, a non-loopback IPv4
// address from the host-name lookup. Then the first IPv4 address of an up, running, non-loopback
// adapter. Last, any IPv4 address from the lookup, even a loopback one. With none at all, the text
// "Error" is returned rather than an empty string.
QString GetLocalIP() {
    // Debian maps the host name to 127.0.1.1: taking the lookup's first answer as it comes
    // would hand browsers on the local network a video address they cannot reach.
    const QList<QHostAddress> looked = QHostInfo::fromName(QHostInfo::localHostName()).addresses();
    for (const QHostAddress& address : looked)
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address.toString();

    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces()) {
        const auto flags = adapter.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) ||
            !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry& entry : adapter.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                return entry.ip().toString();
    }

    for (const QHostAddress& address : looked)
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    return QStringLiteral("Error");
}

QString RandomText(int n, QStringView alphabet) {
    // A static local is initialised once even with concurrent callers, so sodium_init runs a
    // single time; n <= 0 returns empty before its result is checked.
    static const bool sodiumReady = sodium_init() >= 0;
    if (n <= 0)
        return {};
    if (!sodiumReady)
        throw EngineError(QStringLiteral("The system's random number generator cannot be used."));

    QString text(n, Qt::Uninitialized);
    for (QChar& c : text)
        c = alphabet.at(randombytes_uniform(static_cast<uint32_t>(alphabet.size())));
    return text;
}

QString RandomKey(int n) {
    return RandomText(n, u"_0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
}

uint32_t PrefixedFilesSize(const QString& folder, const QString& prefix, bool withSubfolders) {
    const QDir dir(folder);
    uint32_t total = 0;
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Folders are never counted, even when their names match; they are only descended into.
        if (name.startsWith(prefix, Qt::CaseSensitive) && !entry.isDir())
            total += static_cast<uint32_t>(entry.size());
        // A link to a folder may point back up the tree; following it would never end.
        if (withSubfolders && entry.isDir() && !entry.isSymLink() && !name.startsWith(u'.'))
            total += PrefixedFilesSize(entry.filePath(), prefix, true);
    }
    return total;
}
