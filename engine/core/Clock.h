#pragma once

#include <QDateTime>
#include <functional>

// The local time as the program sees it; tests replace it.
using Clock = std::function<QDateTime()>;

inline Clock SystemClock() {
    return [] { return QDateTime::currentDateTime(); };
}
