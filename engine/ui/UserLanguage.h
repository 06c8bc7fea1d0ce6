#pragma once

#include <string>

// The user's language as the operating system gives it, in standard types only: one twin file
// per system (UserLanguage_posix.cpp, UserLanguage_win.cpp).
namespace platform {

// The user's default interface language as a Windows language identifier (Windows:
// GetUserDefaultLangID; elsewhere the first set of LC_ALL, LC_MESSAGES and LANG); 0 when unknown.
int UserDefaultLanguageId();

// The name the system gives a language identifier ("Spanish (Spain)"); empty when it has none.
std::string LanguageDisplayName(int id);

} // namespace platform
