#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

using IniEntries = QList<QPair<QString, QString>>;

// One INI file with the private-profile semantics the program's files rely on: section and key
// names match without regard to case, the first of duplicate sections or keys counts, and every
// access goes to the file, so nothing is cached between calls. A write keeps every other line as
// it was and replaces the file atomically; it raises "Unable to write to <file>" on failure.
class IniFile {
public:
    static constexpr int MaxTextLength = 2047;

    explicit IniFile(QString fileName);

    const QString& fileName() const { return fileName_; }

    QString readString(const QString& section, const QString& key, const QString& def) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    bool sectionExists(const QString& section) const;
    // The section's keys and values in file order; empty when the section is missing.
    IniEntries readSection(const QString& section) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, int value);
    void writeBool(const QString& section, const QString& key, bool value);
    void eraseSection(const QString& section);
    // Replaces the whole section by these entries in one atomic write, so a crash never leaves
    // the section erased but not yet rewritten.
    void replaceSection(const QString& section, const IniEntries& entries);

private:
    QString fileName_;
};

// One line of INI text as the file's rules read it: a section header, a key with its value
// (blanks around it trimmed, a matching pair of quotes removed), or anything else (comments,
// blank lines, junk), which reads as nothing.
struct IniLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    QString name;
    QString value;
};
IniLine ParseIniLine(const QString& line);

// Integer rule of the configuration: decimal, optionally negative, or hexadecimal after "0x"
// when the text is longer than two characters; anything else (or out of 32-bit range) gives def.
int ParseIniInteger(const QString& text, int def);
