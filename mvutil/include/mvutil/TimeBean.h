#pragma once

#include <cstdint>
#include <string>

#include "mvutil/Export.h"

// A snapshot of a local date and time, fixed at construction, so every string taken from one
// object describes the same instant. A field that cannot be converted holds -1.
class MVUTIL_API TimeBean {
public:
    // The current local time.
    TimeBean();
    // The local time of an instant given in seconds since 1970-01-01 UTC.
    explicit TimeBean(std::int64_t secondsSinceEpoch);

    int GetYear() const { return m_year; }
    int GetMonth() const { return m_month; }
    int GetDay() const { return m_day; }
    int GetHour() const { return m_hour; }
    int GetMinute() const { return m_minute; }
    int GetSecond() const { return m_second; }

    // "14:05:09"
    std::string GetTimeString() const;
    // "2009-03-07"
    std::string GetDateString() const;
    // "2009-03-07 14:05:09"
    std::string GetFullDateTimeString() const;
    // "20090307140509"
    std::string GetFullDateTimeNumberString() const;

private:
    void Init(std::int64_t secondsSinceEpoch);

    int m_year = -1;
    int m_month = -1;
    int m_day = -1;
    int m_hour = -1;
    int m_minute = -1;
    int m_second = -1;
};
