/*
 * Gives each test its own QTemporaryDir, deleted with the object, plus helpers that write, read or
 * check files by a name relative to it. The PrintTo overloads let GoogleTest print QString and
 * QStringList values in failure output.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <ostream>

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << '[' << list.join(QStringLiteral(" | ")).toStdString() << ']';
}

// A temporary folder for one test, removed afterwards. Paths end in "/".
class TempFolder {
public:
    TempFolder() { dir_.setAutoRemove(true); }

    QString path() const { return dir_.path() + QStringLiteral("/"); }
    QString file(const QString& name) const { return path() + name; }

    void write(const QString& name, const QByteArray& content) const {
        const QString full = file(name);
        // Parent folders are made first, so a name such as "Messages/Message-1.txt" works without
        // creating Messages beforehand.
        QDir().mkpath(QFileInfo(full).absolutePath());
        QFile f(full);
        f.open(QIODevice::WriteOnly);
        f.write(content);
    }
    QByteArray read(const QString& name) const {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const { return QFile::exists(file(name)); }

private:
    QTemporaryDir dir_;
};
