/*
 * Turns whole seconds typed by the user into milliseconds, refusing text that is not a number or
 * would overflow int.
 */
#include "ui/PeriodInput.h"

#include <limits>

std::optional<int> PeriodMsFromSeconds(const QString& text) {
    bool ok = false;
    const qlonglong seconds = text.trimmed().toLongLong(&ok, 10);
    // The int maximum 2147483647 gives 2147483 seconds here, and 2147483000 ms still fits.
    constexpr qlonglong most = std::numeric_limits<int>::max() / 1000;
    constexpr qlonglong least = std::numeric_limits<int>::min() / 1000;
    if (!ok || seconds > most || seconds < least)
        return std::nullopt;
    return static_cast<int>(seconds * 1000);
}
