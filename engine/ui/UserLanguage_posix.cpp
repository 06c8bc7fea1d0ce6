/*
 * Finds the user's language from the POSIX locale variables and names it through QLocale.
 * LanguageIds translates between locale names and language identifiers.
 */
#include "ui/UserLanguage.h"

#include "ui/LanguageIds.h"

#include <QLocale>
#include <QString>
#include <cstdlib>

namespace platform {

int UserDefaultLanguageId() {
    // The precedence POSIX gives these variables for the language of messages.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty variable counts as unset, so the search goes on to the next one.
        if (value && value[0] != '\0')
            return LanguageIdOfLocaleName(value);
    }
    // With none of the variables set, the identifier of the "C" locale is returned.
    return LanguageIdOfLocaleName("C");
}

std::string LanguageDisplayName(int id) {
    const std::string name = LocaleNameOfLanguageId(id);
    if (name.empty())
        return {};
    const QLocale locale(QString::fromStdString(name));
    return (QLocale::languageToString(locale.language()) + QStringLiteral(" (") +
            QLocale::territoryToString(locale.territory()) + QStringLiteral(")"))
        .toStdString();
}

} // namespace platform
