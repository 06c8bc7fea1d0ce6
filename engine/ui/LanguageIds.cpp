/*
 * Maps between locale names and Windows language identifiers through one fixed table searched from
 * the start. LanguageIdOfLocaleName normalises the case and the separator of a name, tries the
 * exact locale, then falls back to the first entry of the language. LocaleNameOfLanguageId returns
 * the first entry carrying the identifier.
 */
#include "ui/LanguageIds.h"

#include <algorithm>
#include <cctype>

namespace {

struct Locale {
    const char* name;
    int id;
};

// The first locale of each language is the one Windows takes for the language alone.
constexpr Locale Locales[] = {
    {"en_US", 1033},  {"en_GB", 2057},  {"en_AU", 3081},  {"en_CA", 4105},  {"en_NZ", 5129},
    {"en_IE", 6153},  {"en_ZA", 7177},  {"en_IN", 16393}, {"es_ES", 3082},  {"es_MX", 2058},
    {"es_GT", 4106},  {"es_CR", 5130},  {"es_PA", 6154},  {"es_DO", 7178},  {"es_VE", 8202},
    {"es_CO", 9226},  {"es_PE", 10250}, {"es_AR", 11274}, {"es_EC", 12298}, {"es_CL", 13322},
    {"es_UY", 14346}, {"es_PY", 15370}, {"es_BO", 16394}, {"es_SV", 17418}, {"es_HN", 18442},
    {"es_NI", 19466}, {"es_PR", 20490}, {"es_US", 21514}, {"de_DE", 1031},  {"de_CH", 2055},
    {"de_AT", 3079},  {"de_LU", 4103},  {"de_LI", 5127},  {"fr_FR", 1036},  {"fr_BE", 2060},
    {"fr_CA", 3084},  {"fr_CH", 4108},  {"fr_LU", 5132},  {"it_IT", 1040},  {"it_CH", 2064},
    {"pt_BR", 1046},  {"pt_PT", 2070},  {"nl_NL", 1043},  {"nl_BE", 2067},  {"ca_ES", 1027},
    {"eu_ES", 1069},  {"gl_ES", 1110},  {"da_DK", 1030},  {"sv_SE", 1053},  {"sv_FI", 2077},
    {"nb_NO", 1044},  {"no_NO", 1044},  {"nn_NO", 2068},  {"fi_FI", 1035},  {"is_IS", 1039},
    {"pl_PL", 1045},  {"cs_CZ", 1029},  {"sk_SK", 1051},  {"hu_HU", 1038},  {"ro_RO", 1048},
    {"hr_HR", 1050},  {"sl_SI", 1060},  {"bg_BG", 1026},  {"ru_RU", 1049},  {"uk_UA", 1058},
    {"el_GR", 1032},  {"tr_TR", 1055},  {"he_IL", 1037},  {"ar_SA", 1025},  {"ja_JP", 1041},
    {"ko_KR", 1042},  {"zh_CN", 2052},  {"zh_TW", 1028},
};

// Each char goes through unsigned char because std::tolower and std::toupper are undefined for
// negative values other than EOF.
std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

std::string upper(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

} // namespace

int LanguageIdOfLocaleName(std::string_view name) {
    // The code set and the modifier ("es_ES.UTF-8@euro") do not change the language.
    name = name.substr(0, name.find_first_of(".@"));
    if (name == "C" || name == "POSIX")
        return 1033;
    // A hyphen is accepted as well as an underscore, so "de-AT" is looked up as "de_AT".
    const std::size_t separator = name.find_first_of("_-");
    const std::string language = lower(name.substr(0, separator));
    // An empty name, or one that begins with a separator such as "_ES", has no language part and
    // gives 0.
    if (language.empty())
        return 0;
    if (separator != std::string_view::npos) {
        // For example, "DE-at" becomes "de" + "_" + "AT" = "de_AT", which gives 3079.
        const std::string full = language + "_" + upper(name.substr(separator + 1));
        for (const Locale& locale : Locales)
            if (full == locale.name)
                return locale.id;
    }
    // An unknown region falls back to the first entry of the language: "fr_XX" searches for the
    // prefix "fr_" and gets fr_FR, 1036. The trailing underscore stops a short code such as "n"
    // from matching "nb_NO".
    const std::string prefix = language + "_";
    for (const Locale& locale : Locales)
        if (std::string_view(locale.name).starts_with(prefix))
            return locale.id;
    return 0;
}

std::string LocaleNameOfLanguageId(int id) {
    // 1044 appears twice in the table, so this returns "nb_NO", the first of the two.
    for (const Locale& locale : Locales)
        if (locale.id == id)
            return locale.name;
    return {};
}
