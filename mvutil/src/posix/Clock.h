#pragma once

#include <cstdint>
#include <ctime>

// The calendar clock and the local time zone.
namespace mvutil::posix {

// Seconds since 1970-01-01 UTC.
std::int64_t NowSeconds();
// The local calendar time of an instant; false when it cannot be represented.
bool ToLocalTime(std::int64_t seconds, std::tm& local);

}  // namespace mvutil::posix
