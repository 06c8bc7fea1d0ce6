#pragma once

#include <QString>
#include <optional>

// A period typed in whole seconds, in milliseconds. Empty when the text is not a whole number,
// or when its milliseconds do not fit a 32-bit signed integer: such a period has no meaning for
// the timers and is refused like a non-number.
std::optional<int> PeriodMsFromSeconds(const QString& text);
