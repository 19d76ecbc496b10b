/*
 * Splits an instant into local calendar fields once, at construction, and formats them as time,
 * date or combined text with two-digit fields.
 */
#include "mvutil/TimeBean.h"

#include <ctime>
#include <limits>

#include "mvutil/CStringBuilder.h"
#include "posix/Clock.h"

TimeBean::TimeBean() {
    Init(mvutil::posix::NowSeconds());
}

TimeBean::TimeBean(std::int64_t secondsSinceEpoch) {
    Init(secondsSinceEpoch);
}

void TimeBean::Init(std::int64_t secondsSinceEpoch) {
    std::tm local{};
    // The calendar keeps the year less 1900, so a year near the int limit converts but its
    // number would overflow.
    if (!mvutil::posix::ToLocalTime(secondsSinceEpoch, local) ||
        local.tm_year > std::numeric_limits<int>::max() - 1900) {
        // On failure Init sets none of the fields.
        return;
    }
    // tm counts years from 1900 and months from 0, so both are shifted: tm_mon 0 becomes month 1.
    m_year = local.tm_year + 1900;
    m_month = local.tm_mon + 1;
    m_day = local.tm_mday;
    m_hour = local.tm_hour;
    m_minute = local.tm_min;
    m_second = local.tm_sec;
}

std::string TimeBean::GetTimeString() const {
    return CStringBuilder().AppendEx("%02d:%02d:%02d", m_hour, m_minute, m_second)->ToCString();
}

std::string TimeBean::GetDateString() const {
    // The year is unpadded while month and day get two digits: year 5, month 3, day 7 gives
    // "5-03-07".
    return CStringBuilder().AppendEx("%d-%02d-%02d", m_year, m_month, m_day)->ToCString();
}

std::string TimeBean::GetFullDateTimeString() const {
    return CStringBuilder()
        .AppendEx("%d-%02d-%02d %02d:%02d:%02d", m_year, m_month, m_day, m_hour, m_minute, m_second)
        ->ToCString();
}

std::string TimeBean::GetFullDateTimeNumberString() const {
    // No separators, so every piece but the year has a fixed width: hour 9, minute 5 gives "0905".
    return CStringBuilder()
        .AppendEx("%d%02d%02d%02d%02d%02d", m_year, m_month, m_day, m_hour, m_minute, m_second)
        ->ToCString();
}
