#pragma once

#include <QHash>
#include <QReadWriteLock>
#include <QString>

// The named texts of the program in the current language. Many request threads read them while
// the operator may switch the language on the main thread: readers see the old or the new text.
// Windows language identifier of the built-in language, English (United States).
inline constexpr int BuiltInLanguage = 1033;

class LanguageConstants {
public:
    LanguageConstants();

    QString text(const QString& name) const;
    // Replaces the texts that a language translates; names it leaves out revert to English.
    void setTranslation(const QHash<QString, QString>& translated);

    static const QHash<QString, QString>& english();

private:
    mutable QReadWriteLock lock_;
    QHash<QString, QString> texts_;
};

LanguageConstants& LangConstants();

// The text of a wcb_ constant in the current language; raises for an unknown name.
QString LangConst(const QString& name);
