/*
 * Reads and edits an INI file whose section and key names match without regard to case, going back
 * to disk on every call. Each public method loads the whole file into an IniText of raw byte lines
 * through loadForRead or loadForWrite, finds sections with findSections (which parses each line
 * with ParseIniLine), and reads or edits those lines in place. Writers check names and values
 * first, then rebuild the whole text and commit it through QSaveFile. Reads use only the first
 * matching section and key, while eraseSection removes every copy of a section. ParseIniInteger
 * turns the stored text into an int for readInteger and readBool.
 */
#include "IniFile.h"

#include "EngineError.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <limits>
#include <optional>

namespace {

const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");

// The file as raw lines without their line ends. Lines are kept as bytes so that a write gives
// back every line it does not change exactly, whatever its encoding.
struct IniText {
    // Empty unless the data began with Utf8Bom; save puts it back in front of the first line.
    QByteArray bom;
    QList<QByteArray> lines;
    QByteArray eol;
};

QByteArray defaultEol() {
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

// The line end is chosen from the data: any CRLF makes it CRLF, else any LF makes it LF, else the
// platform default. Splitting on LF leaves an empty last entry when the data ends in a newline,
// which is dropped so a save adds no blank line. For example, "a\r\nb\r\n" gives the lines "a" and
// "b" with eol CRLF.
IniText parseText(QByteArray data) {
    IniText text;
    text.eol = data.contains("\r\n") ? QByteArrayLiteral("\r\n")
               : data.contains('\n') ? QByteArrayLiteral("\n")
                                     : defaultEol();
    if (data.startsWith(Utf8Bom)) {
        text.bom = Utf8Bom;
        data.remove(0, Utf8Bom.size());
    }
    if (data.isEmpty())
        return text;
    text.lines = data.split('\n');
    if (data.endsWith('\n'))
        text.lines.removeLast();
    if (text.eol == "\r\n") {
        for (QByteArray& line : text.lines) {
            if (line.endsWith('\r'))
                line.chop(1);
        }
    }
    return text;
}

// A missing or unreadable file reads as empty, as the defaults are then the right answer.
IniText loadForRead(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return parseText({});
    return parseText(file.readAll());
}

// An existing file that cannot be read must not be replaced by one holding only the new key.
IniText loadForWrite(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // The open failed. If the file exists, throwing here means nothing is written. A missing
        // file starts empty, and save creates it.
        if (file.exists())
            throw EngineError(QStringLiteral("Unable to write to ") + fileName);
        return parseText({});
    }
    return parseText(file.readAll());
}

// Every line, the last included, gets the file's own line end. QSaveFile only replaces the file on
// commit, so a failed open, a short write or a failed commit leaves the old file in place and
// throws.
void save(const QString& fileName, const IniText& text) {
    QByteArray data = text.bom;
    for (const QByteArray& line : text.lines)
        data += line + text.eol;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EngineError(QStringLiteral("Unable to write to ") + fileName);
}

// Lines are decoded from the local 8-bit encoding only to parse them; the stored bytes are never
// rewritten by a read.
IniLine lineAt(const IniText& text, qsizetype i) {
    return ParseIniLine(QString::fromLocal8Bit(text.lines[i]));
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isBlank(const QByteArray& raw) {
    return raw.trimmed().isEmpty();
}

// A value wrapped in a matching pair of quotes is read without them.
QString unquoted(const QString& value) {
    // At least two characters are needed, so a lone quote stays as it is. For example, 'abc' gives
    // abc, while "abc' keeps both marks.
    if (value.size() >= 2 && value.front() == value.back() &&
        (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')))
        return value.mid(1, value.size() - 2);
    return value;
}

// Lines [header, end) of one section: its header and every line up to the next section.
struct SectionSpan {
    qsizetype header;
    qsizetype end;
};

// Each section header closes any span that is open and opens a new one when its name matches, so
// every matching header yields one span. A span still open at the end runs to the last line. For
// example, with [A] at 0, [B] at 3 and [a] at 5 in 8 lines, a search for A gives {0,3} and {5,8}.
QList<SectionSpan> findSections(const IniText& text, const QString& section) {
    QList<SectionSpan> spans;
    bool inside = false;
    for (qsizetype i = 0; i < text.lines.size(); ++i) {
        const IniLine line = lineAt(text, i);
        if (line.kind != IniLine::Kind::Section)
            continue;
        if (inside)
            spans.last().end = i;
        inside = sameName(line.name, section);
        if (inside)
            spans.append({i, text.lines.size()});
    }
    return spans;
}

// Only the first matching section is searched, and the first matching key in it wins. nullopt
// means missing, which is kept apart from a key whose value is empty.
std::optional<QString> findValue(const IniText& text, const QString& section, const QString& key) {
    const QList<SectionSpan> spans = findSections(text, section);
    if (spans.isEmpty())
        return std::nullopt;
    for (qsizetype i = spans.first().header + 1; i < spans.first().end; ++i) {
        const IniLine line = lineAt(text, i);
        if (line.kind == IniLine::Kind::Key && sameName(line.name, key))
            return line.value;
    }
    return std::nullopt;
}

bool hasLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Names and values that would read back as other lines are refused before anything is written,
// so input from a window can never corrupt the file.
void checkSection(const QString& fileName, const QString& section) {
    if (section.isEmpty() || hasLineBreak(section) || section.contains(QLatin1Char(']')))
        throw EngineError(QStringLiteral("Unable to write to %1: \"%2\" cannot be a section name "
                                         "(it is empty, holds \"]\" or a line break)")
                              .arg(fileName, section));
}

void checkEntry(const QString& fileName, const QString& key, const QString& value) {
    // A key that begins with "[" or ";" would read back as a header or a comment, and an "=" would
    // move the split between key and value.
    if (key.isEmpty() || hasLineBreak(key) || key.contains(QLatin1Char('=')) ||
        key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')))
        throw EngineError(QStringLiteral("Unable to write to %1: \"%2\" cannot be a key name (it "
                                         "is empty, holds \"=\" or a line break, or starts with "
                                         "\"[\" or \";\")")
                              .arg(fileName, key));
    if (hasLineBreak(value))
        throw EngineError(
            QStringLiteral("Unable to write to %1: the value of \"%2\" holds a line break")
                .arg(fileName, key));
}

// Written as key=value with no spaces or quotes, so a value that starts and ends with the same
// quote mark reads back without them.
QByteArray entryLine(const QString& key, const QString& value) {
    return (key + QLatin1Char('=') + value).toLocal8Bit();
}

// A blank line goes before the new header unless the text is empty or already ends in a blank
// line.
void appendSection(IniText& text, const QString& section, const QList<QByteArray>& body) {
    if (!text.lines.isEmpty() && !isBlank(text.lines.last()))
        text.lines.append(QByteArray());
    text.lines.append((QLatin1Char('[') + section + QLatin1Char(']')).toLocal8Bit());
    text.lines.append(body);
}

} // namespace

// A header's name lies between "[" and the last "]", so "[a]b]" gives "a]b", and a "[" line with
// no later "]" reads as Other. A key needs an "=" after at least one character, so "=x" and ";c"
// read as Other. The value is the text after the first "=", trimmed and then unquoted.
IniLine ParseIniLine(const QString& raw) {
    const QString line = raw.trimmed();
    if (line.startsWith(QLatin1Char('['))) {
        const qsizetype close = line.lastIndexOf(QLatin1Char(']'));
        if (close > 0)
            return {IniLine::Kind::Section, line.mid(1, close - 1).trimmed(), {}};
        return {};
    }
    if (line.startsWith(QLatin1Char(';')))
        return {};
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return {};
    const QString key = line.left(equals).trimmed();
    if (key.isEmpty())
        return {};
    return {IniLine::Kind::Key, key, unquoted(line.mid(equals + 1).trimmed())};
}

IniFile::IniFile(QString fileName) : fileName_(std::move(fileName)) {}

// Both names are trimmed before the lookup. A found value, even an empty one, wins over def, and
// whichever is returned is cut to MaxTextLength characters.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const IniText text = loadForRead(fileName_);
    return findValue(text, section.trimmed(), key.trimmed()).value_or(def).left(MaxTextLength);
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    // The empty default makes a missing key fail in ParseIniInteger, which then returns def.
    return ParseIniInteger(readString(section, key, QString()), def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    // Any nonzero number is true. A missing or unparsable value gives 1 or 0 from def, so def
    // comes back unchanged.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

bool IniFile::sectionExists(const QString& section) const {
    return !findSections(loadForRead(fileName_), section.trimmed()).isEmpty();
}

// Only the first matching section is read. A key repeated inside it keeps its first value, which
// is the same value readString returns.
IniEntries IniFile::readSection(const QString& section) const {
    const IniText text = loadForRead(fileName_);
    const QList<SectionSpan> spans = findSections(text, section.trimmed());
    IniEntries entries;
    if (spans.isEmpty())
        return entries;
    for (qsizetype i = spans.first().header + 1; i < spans.first().end; ++i) {
        const IniLine line = lineAt(text, i);
        if (line.kind != IniLine::Kind::Key)
            continue;
        const bool seen = std::any_of(entries.cbegin(), entries.cend(), [&](const auto& entry) {
            return sameName(entry.first, line.name);
        });
        if (!seen)
            entries.append({line.name, line.value});
    }
    return entries;
}

// Names and value are checked before the file is loaded, so a bad one throws with the file
// untouched. A matching key is rewritten in place, and a missing section is appended at the end of
// the text.
void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    checkSection(fileName_, sectionName);
    checkEntry(fileName_, keyName, value);

    IniText text = loadForWrite(fileName_);
    const QList<SectionSpan> spans = findSections(text, sectionName);
    if (spans.isEmpty()) {
        appendSection(text, sectionName, {entryLine(keyName, value)});
        save(fileName_, text);
        return;
    }
    qsizetype insertAt = spans.first().header + 1;
    for (qsizetype i = spans.first().header + 1; i < spans.first().end; ++i) {
        const IniLine line = lineAt(text, i);
        if (line.kind != IniLine::Kind::Key)
            continue;
        if (sameName(line.name, keyName)) {
            // The key keeps the spelling the file gave it.
            text.lines[i] = entryLine(line.name, value);
            save(fileName_, text);
            return;
        }
        // Follows the line after the latest key, so a new key lands after the section's last key
        // and above any comments or blank lines that close the section. With no keys at all it
        // goes straight under the header.
        insertAt = i + 1;
    }
    text.lines.insert(insertAt, entryLine(keyName, value));
    save(fileName_, text);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    // Stored as 1 and 0, which readBool reads back through readInteger.
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Uses loadForRead, so an unreadable file reads as having no such section, and nothing is written.
void IniFile::eraseSection(const QString& section) {
    const QString sectionName = section.trimmed();
    IniText text = loadForRead(fileName_);
    // The spans are removed from last to first, so the indices of those still to be removed do not
    // shift.
    const QList<SectionSpan> spans = findSections(text, sectionName);
    if (spans.isEmpty())
        return;
    // Every copy goes: a later duplicate would otherwise become the section and bring its old
    // keys back.
    for (auto span = spans.crbegin(); span != spans.crend(); ++span)
        text.lines.remove(span->header, span->end - span->header);
    save(fileName_, text);
}

// Every entry is checked and turned into a line before the file is loaded, so one bad key throws
// with nothing written. Copies of the section after the first are removed from last to first,
// which leaves the first span's indices valid. The first section's body, except its trailing blank
// lines, is then replaced by the new lines in entry order.
void IniFile::replaceSection(const QString& section, const IniEntries& entries) {
    const QString sectionName = section.trimmed();
    checkSection(fileName_, sectionName);
    QList<QByteArray> body;
    for (const auto& [key, value] : entries) {
        checkEntry(fileName_, key.trimmed(), value);
        body.append(entryLine(key.trimmed(), value));
    }

    IniText text = loadForWrite(fileName_);
    const QList<SectionSpan> spans = findSections(text, sectionName);
    if (spans.isEmpty()) {
        appendSection(text, sectionName, body);
        save(fileName_, text);
        return;
    }
    for (qsizetype s = spans.size() - 1; s > 0; --s)
        text.lines.remove(spans[s].header, spans[s].end - spans[s].header);
    // Blank lines before the next section stay, so the sections stay apart.
    const qsizetype bodyStart = spans.first().header + 1;
    qsizetype bodyEnd = spans.first().end;
    while (bodyEnd > bodyStart && isBlank(text.lines[bodyEnd - 1]))
        --bodyEnd;
    text.lines.remove(bodyStart, bodyEnd - bodyStart);
    for (qsizetype i = 0; i < body.size(); ++i)
        text.lines.insert(bodyStart + i, body[i]);
    save(fileName_, text);
}

// The characters are checked before converting, so inner spaces, a trailing letter or a lone sign
// give def. After 0x, any value up to 0xFFFFFFFF is accepted and read as a 32-bit pattern. A bare
// "0x" has size 2 and falls to the decimal path, where the x fails. Decimal allows one optional
// sign and must fit an int, so "2147483648" gives def.
int ParseIniInteger(const QString& text, int def) {
    const QString trimmed = text.trimmed();
    const auto isDecimalDigit = [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    };
    if (trimmed.size() > 2 &&
        (trimmed.startsWith(QLatin1String("0x")) || trimmed.startsWith(QLatin1String("0X")))) {
        const QStringView digits = QStringView(trimmed).mid(2);
        const auto isHexDigit = [&](QChar c) {
            return isDecimalDigit(c) ||
                   (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
        };
        if (!std::all_of(digits.begin(), digits.end(), isHexDigit))
            return def;
        bool ok = false;
        const qulonglong value = digits.toULongLong(&ok, 16);
        if (!ok || value > std::numeric_limits<quint32>::max())
            return def;
        // Hexadecimal gives the 32-bit pattern, so 0xFFFFFFFF is -1.
        return static_cast<int>(static_cast<quint32>(value));
    }
    const qsizetype signLength =
        trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')) ? 1 : 0;
    const QStringView digits = QStringView(trimmed).mid(signLength);
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isDecimalDigit))
        return def;
    bool ok = false;
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    if (!ok || value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return def;
    return static_cast<int>(value);
}
