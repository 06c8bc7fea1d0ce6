/*
 * Loads language files, keeps the list of languages and switches between them. ParseLanguageFile
 * turns a file's bytes into sections and keys, all in lower case. ScanForLangFiles adds one
 * language per usable file after the built-in English, which sits at index 0. setCurrentLanguage
 * copies the chosen file's constants section into LanguageConstants and signals the windows, whose
 * controllers then read their own sections through windowText. chooseStartLanguage picks the
 * language at start-up from the stored identifier and the user's default.
 */
#include "ui/LanguageManager.h"

#include "core/IniFile.h"
#include "ui/UserLanguage.h"

#include <QDir>
#include <QFile>
#include <algorithm>

namespace {

// A leading UTF-8 byte-order mark is cut off before decoding; otherwise it would stay at the start
// of the first line.
const QByteArray Utf8Bom = QByteArrayLiteral("\xEF\xBB\xBF");
const QString ConstantsSection = QStringLiteral("constants");

QString displayName(int id) {
    const QString name = QString::fromStdString(platform::LanguageDisplayName(id));
    return name.isEmpty() ? QString::number(id) : name;
}

// The names of the constants table by their lower-case spelling, since a language file may
// spell them in any case.
const QHash<QString, QString>& constantNames() {
    // Built once from the English table. A file's key "wcb_ipstatuserror" maps back to
    // "wcb_IPstatusError"; a key that is not a constant maps to nothing.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> byLower;
        const QHash<QString, QString>& english = LanguageConstants::english();
        for (auto it = english.cbegin(); it != english.cend(); ++it)
            byLower.insert(it.key().toLower(), it.key());
        return byLower;
    }();
    return names;
}

} // namespace

QString LanguageFile::text(const QString& section, const QString& key) const {
    // The parser stores section and key names in lower case, so lowering both here makes lookups
    // ignore case. A missing key gives the null QString that controllers treat as "not
    // translated".
    const auto found = sections.constFind(section.toLower());
    if (found == sections.cend())
        return {};
    return found->value(key.toLower());
}

LanguageFile ParseLanguageFile(const QByteArray& content) {
    LanguageFile file;
    const QByteArray bytes = content.startsWith(Utf8Bom) ? content.mid(Utf8Bom.size()) : content;
    QString section;
    for (const QString& raw : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        const IniLine line = ParseIniLine(raw);
        if (line.kind == IniLine::Kind::Section) {
            section = line.name.toLower();
            continue;
        }
        // Keys that come before the first section header are dropped, as are lines that are
        // neither a section nor a key.
        if (line.kind != IniLine::Kind::Key || section.isEmpty())
            continue;
        const QString key = line.name.toLower();
        // An empty text would blank a control: it counts as not translated.
        QHash<QString, QString>& entries = file.sections[section];
        // Checking contains keeps the first of any duplicate keys, while empty values never enter
        // the table.
        if (!line.value.isEmpty() && !entries.contains(key))
            entries.insert(key, line.value);
    }
    // LANGID is read through text(), so "[language]" and "langid" match in any case. A value
    // outside 1 to 65535 becomes 0, which ScanForLangFiles rejects.
    const int id =
        ParseIniInteger(file.text(QStringLiteral("Language"), QStringLiteral("LANGID")), 0);
    file.langId = id > 0 && id <= 0xFFFF ? id : 0;
    return file;
}

LanguageManager::LanguageManager(LanguageConstants& constants, QObject* parent)
    : QObject(parent), constants_(constants) {
    // English has an empty file, so windowText gives null for every key and the windows show their
    // designed texts. Its constants section is also empty, so choosing English sets no
    // translation.
    languages_.append({BuiltInLanguage, displayName(BuiltInLanguage), {}});
}

int LanguageManager::ScanForLangFiles(const QString& folder) {
    const QDir dir(folder);
    int added = 0;
    // Files are taken in name order, so the file names decide the list indexes a settings list
    // shows. Hidden files are included.
    for (const QString& name :
         dir.entryList({QStringLiteral("*.lng")}, QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened is skipped without any message.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        LanguageFile file = ParseLanguageFile(f.readAll());
        // A file carrying English's identifier is skipped, so English keeps a single entry at
        // index 0. Two files with the same other identifier are both added, but indexOfLanguage
        // only ever finds the first.
        if (file.langId == 0 || file.langId == BuiltInLanguage)
            continue;
        const int id = file.langId;
        languages_.append({id, displayName(id), std::move(file)});
        ++added;
    }
    return added;
}

int LanguageManager::languageID(int index) const {
    // An index out of range gives English's identifier rather than failing.
    return index >= 0 && index < languageCount() ? languages_[index].id : BuiltInLanguage;
}

QString LanguageManager::languageName(int index) const {
    return index >= 0 && index < languageCount() ? languages_[index].name : QString();
}

int LanguageManager::indexOfLanguage(int id) const {
    for (int i = 0; i < languageCount(); ++i)
        if (languages_[i].id == id)
            return i;
    return -1;
}

void LanguageManager::setCurrentLanguage(int id) {
    // An identifier with no language gives -1, which max turns into 0, English.
    const int index = std::max(indexOfLanguage(id), 0);
    // The comparison is by identifier, so a repeated choice does nothing: no rebuild of the
    // constants and no signal.
    if (languages_[index].id == current_.load())
        return;

    QHash<QString, QString> translated;
    const QHash<QString, QString> texts = languages_[index].file.sections.value(ConstantsSection);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        // Keys are matched to the real constant names; names English does not know come back empty
        // and are left out.
        const QString name = constantNames().value(it.key());
        if (!name.isEmpty())
            translated.insert(name, it.value());
    }
    // The order matters: the constants and currentIndex_ are updated before the signal, so when
    // the windows translate, both LangConst and windowText already give the new language.
    constants_.setTranslation(translated);
    currentIndex_ = index;
    current_.store(languages_[index].id);
    emit languageChanged();
}

QString LanguageManager::windowText(const QString& windowClass, const QString& key) const {
    return languages_[currentIndex_].file.text(windowClass, key);
}

int LanguageManager::chooseStartLanguage(int stored, int userDefault) {
    int index = stored != -1 ? indexOfLanguage(stored) : -1;
    if (index < 0)
        index = indexOfLanguage(userDefault);
    // Nothing is switched in this case, and 0 tells the caller to show the first entry.
    if (index < 0)
        return 0;
    setCurrentLanguage(languages_[index].id);
    return index;
}

LanguageManager& LangManager() {
    // Bound to the shared constants, so switching here changes what LangConst returns anywhere in
    // the process.
    static LanguageManager manager(LangConstants());
    return manager;
}

QUrl WebSiteUrl(const QString& makerWebSite) {
    const QUrl address(makerWebSite + QLatin1Char('?') +
                       LangConst(QStringLiteral("wcb_LicenseURL")));
    const QString scheme = address.scheme().toLower();
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    return address.isValid() && web && !address.host().isEmpty() ? address : QUrl();
}
