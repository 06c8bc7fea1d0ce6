#pragma once

#include <QString>
#include <QStringList>

class SiteNames;

// The value of the first line named "Message" (name without regard to case), the text after the
// first "="; empty when there is none.
QString MessageValue(const QStringList& lines);

// Start-up: deletes every "Message-*.txt" of the folder unread.
void DeleteStaleMessages(const QString& messagesPath);

// One tick of the message timer: reads and deletes every message file, applies renames, and
// answers whether one of them asked the program to exit. An unreadable file raises an error
// and stops the tick there; it stays for the next tick.
bool ProcessMessages(const QString& messagesPath, const QString& monitorIniPath,
                     SiteNames& siteNames);
