#include "monitor/MessageFiles.h"

#include "core/EngineError.h"
#include "monitor/SiteNames.h"

#include <QDir>
#include <QFile>

namespace {

const QStringList MessageFilePattern{QStringLiteral("Message-*.txt")};

// Only files: a folder, pipe or device that happens to match is no message (a pipe would block).
QStringList MessageFiles(const QString& messagesPath) {
    return QDir(messagesPath).entryList(MessageFilePattern, QDir::Files | QDir::Hidden, QDir::Name);
}

QStringList ReadLines(const QString& fileName) {
    QFile file(fileName);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    if (!file.isOpen() || file.error() != QFileDevice::NoError)
        throw EngineError(QStringLiteral("Cannot read the message file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    // Windows editors start UTF-8 text with a byte order mark; it is no part of the first name.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    return QString::fromLocal8Bit(content).split(u'\n');
}

} // namespace

QString MessageValue(const QStringList& lines) {
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        if (line.left(equals).trimmed().compare(QLatin1String("Message"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = line.mid(equals + 1);
        if (value.endsWith(u'\r'))
            value.chop(1);
        return value;
    }
    return {};
}

void DeleteStaleMessages(const QString& messagesPath) {
    const QDir folder(messagesPath);
    for (const QString& name : MessageFiles(messagesPath))
        QFile::remove(folder.filePath(name));
}

bool ProcessMessages(const QString& messagesPath, const QString& monitorIniPath,
                     SiteNames& siteNames) {
    const QDir folder(messagesPath);
    bool exitRequested = false;
    for (const QString& name : MessageFiles(messagesPath)) {
        const QString fileName = folder.filePath(name);
        const QString value = MessageValue(ReadLines(fileName));
        for (int site = 1; site < SiteNames::Count; ++site) {
            if (value == QStringLiteral("Change[Site%1, Name]").arg(site))
                siteNames.reread(site, monitorIniPath);
        }
        if (value == QLatin1String("Exit"))
            exitRequested = true;
        // One that cannot be deleted now is read again at the next tick, which is harmless.
        QFile::remove(fileName);
    }
    return exitRequested;
}
