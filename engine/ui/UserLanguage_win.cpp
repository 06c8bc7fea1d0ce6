/*
 * Asks Windows for the user's language identifier and for a language's localized name, converting
 * that name from UTF-16 to UTF-8.
 */
#include "ui/UserLanguage.h"

#include <windows.h>

namespace platform {

int UserDefaultLanguageId() {
    return GetUserDefaultLangID();
}

std::string LanguageDisplayName(int id) {
    wchar_t name[LOCALE_NAME_MAX_LENGTH * 2];
    const LCID locale = MAKELCID(static_cast<LANGID>(id), SORT_DEFAULT);
    // The returned length counts the terminating zero, so 1 or less means there is no name.
    const int length = GetLocaleInfoW(locale, LOCALE_SLANGUAGE, name, LOCALE_NAME_MAX_LENGTH * 2);
    if (length <= 1)
        return {};
    // Called without a buffer, the function returns the number of bytes needed, terminating zero
    // included.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1)
        return {};
    std::string result(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, result.data(), bytes, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(bytes) - 1); // without the terminating zero
    return result;
}

} // namespace platform
