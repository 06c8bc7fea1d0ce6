#pragma once

#include <string>
#include <string_view>

// Windows language identifiers of the locales the program can tell apart. Linux names its
// languages by locale ("es_ES.UTF-8"), Windows by these numbers, and language files and
// Engine.ini store the numbers on both systems.

// The identifier of a locale name such as "es_ES.UTF-8", "de-AT" or "fr": the exact locale when
// known, else the language's main locale; "C" and "POSIX" are English. 0 when unknown.
int LanguageIdOfLocaleName(std::string_view name);

// The locale name ("es_ES") of an identifier; empty when unknown.
std::string LocaleNameOfLanguageId(int id);
