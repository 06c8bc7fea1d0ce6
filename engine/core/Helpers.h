#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>

// The current user's application-data folder, or empty when it cannot be determined.
QString GetUserAppDataFolder();

// The PC's IPv4 address as browsers on the local network reach it, in dotted form.
QString GetLocalIP();

// n characters drawn uniformly from the alphabet (libsodium); thread-safe.
QString RandomText(int n, QStringView alphabet);
// n characters drawn uniformly from "_0-9A-Za-z"; thread-safe.
QString RandomKey(int n);

// Summed sizes (low 32 bits, wrapping) of the entries of folder whose names start with prefix
// (case-sensitive), optionally descending into subfolders whose names do not start with ".".
uint32_t PrefixedFilesSize(const QString& folder, const QString& prefix, bool withSubfolders);
