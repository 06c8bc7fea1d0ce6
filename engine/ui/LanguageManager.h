#pragma once

#include "ui/LangConst.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <atomic>

// One language file "*.lng": UTF-8 text in INI syntax. [Language] LANGID gives the Windows
// language identifier, [Constants] the wcb_ texts, and a section per window class its texts as
// "Caption" (the window) or "Component.Property". Section and key names match without regard to
// case; the first of duplicate keys counts; a value in a pair of quotes keeps its blanks; an
// empty value translates nothing.
struct LanguageFile {
    int langId = 0; // 0: not a language (missing, zero or beyond 16 bits)
    QHash<QString, QHash<QString, QString>> sections;

    // The text of a key; a null text when the file has none.
    QString text(const QString& section, const QString& key) const;
};

LanguageFile ParseLanguageFile(const QByteArray& content);

// The process's languages: English built in, one more per language file found in the program
// folder. The current language sets the wcb_ constants, which request threads read while the
// operator switches on the main thread; the language list is fixed once the scan is done.
class LanguageManager : public QObject {
    Q_OBJECT
public:
    explicit LanguageManager(LanguageConstants& constants, QObject* parent = nullptr);

    // Adds a language per "*.lng" file of folder (not its subfolders), in name order; a file
    // whose LANGID is missing, zero or that of English adds none. Returns how many it added.
    int ScanForLangFiles(const QString& folder);

    int languageCount() const { return static_cast<int>(languages_.size()); }
    int languageID(int index) const;
    // The system's name of the language; the identifier in decimal when it has none.
    QString languageName(int index) const;
    // The first index with this identifier; -1 when there is none.
    int indexOfLanguage(int id) const;

    // Callable from any thread.
    int currentLanguage() const { return current_.load(); }
    // Switches the constants and every window; an identifier without a language file means
    // English. Nothing happens when the language is already in force.
    void setCurrentLanguage(int id);

    // A window's text in the current language; a null text when it stays as designed.
    QString windowText(const QString& windowClass, const QString& key) const;

    // The start-up choice: the stored identifier (-1 for none) when a language has it, else the
    // user's default language when one has it; the interface switches to it. Returns the list
    // index to show, 0 when neither was found (the interface then keeps its language).
    int chooseStartLanguage(int stored, int userDefault);

signals:
    // Raised on the main thread after a switch: the windows translate themselves.
    void languageChanged();

private:
    struct Language {
        int id = BuiltInLanguage;
        QString name;
        LanguageFile file;
    };

    LanguageConstants& constants_;
    QList<Language> languages_;
    int currentIndex_ = 0;
    std::atomic<int> current_{BuiltInLanguage};
};

// The process's language manager, made on first use; it sets the constants LangConst reads.
LanguageManager& LangManager();

// The maker's web site with the query of the current interface language ("...?lang=en"). The
// address is handed to the system to open: anything but an http or https address gives an
// empty one, so a setting can never make the system run a program or open a local file.
QUrl WebSiteUrl(const QString& makerWebSite);
