/*
 * Reads the wall clock and converts instants into the local time zone's calendar fields.
 */
#include "posix/Clock.h"

#include <time.h>

#include <limits>

namespace mvutil::posix {

std::int64_t NowSeconds() {
    return static_cast<std::int64_t>(time(nullptr));
}

bool ToLocalTime(std::int64_t seconds, std::tm& local) {
    // Values outside time_t's range are refused before the cast, which would change them.
    if (seconds > std::numeric_limits<time_t>::max() ||
        seconds < std::numeric_limits<time_t>::min()) {
        return false;
    }
    const time_t instant = static_cast<time_t>(seconds);
    // localtime_r, unlike localtime, shares no buffer between threads.
    return localtime_r(&instant, &local) != nullptr;
}

}  // namespace mvutil::posix
