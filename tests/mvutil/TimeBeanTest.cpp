/*
 * Checks that a time object built from seconds since the epoch splits them into calendar fields
 * and fixed-width strings in the local time zone, and reports -1 fields when conversion fails. A
 * helper sets TZ for its lifetime and makes the C library reread it, so results do not depend on
 * the machine's zone.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>

#include "mvutil/TimeBean.h"
#include "support/ScopedEnv.h"

namespace {

// The local time zone while the object lives.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : m_zone(std::in_place, "TZ", zone) { tzset(); }
    ~LocalZone() {
        // The environment must be restored before tzset runs. Held as a plain member, the
        // ScopedEnv would be destroyed only after this body, and tzset would keep the test zone.
        m_zone.reset();
        tzset();
    }

private:
    std::optional<ScopedEnv> m_zone;
};

}  // namespace

TEST(TimeBeanTest, FormatsOfOneInstant) {
    const LocalZone utc("UTC");
    const struct {
        std::int64_t seconds;
        int fields[6];
        const char* time;
        const char* date;
        const char* full;
        const char* number;
    } rows[] = {
        {1236398706,
         {2009, 3, 7, 4, 5, 6},
         "04:05:06",
         "2009-03-07",
         "2009-03-07 04:05:06",
         "20090307040506"},
        {946684799,
         {1999, 12, 31, 23, 59, 59},
         "23:59:59",
         "1999-12-31",
         "1999-12-31 23:59:59",
         "19991231235959"},
        {0,
         {1970, 1, 1, 0, 0, 0},
         "00:00:00",
         "1970-01-01",
         "1970-01-01 00:00:00",
         "19700101000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.full);
        const TimeBean time(row.seconds);
        EXPECT_EQ(time.GetYear(), row.fields[0]);
        EXPECT_EQ(time.GetMonth(), row.fields[1]);
        EXPECT_EQ(time.GetDay(), row.fields[2]);
        EXPECT_EQ(time.GetHour(), row.fields[3]);
        EXPECT_EQ(time.GetMinute(), row.fields[4]);
        EXPECT_EQ(time.GetSecond(), row.fields[5]);
        EXPECT_EQ(time.GetTimeString(), row.time);
        EXPECT_EQ(time.GetDateString(), row.date);
        EXPECT_EQ(time.GetFullDateTimeString(), row.full);
        EXPECT_EQ(time.GetFullDateTimeNumberString(), row.number);
    }
}

TEST(TimeBeanTest, FollowsTheLocalZone) {
    // A POSIX zone string nine hours ahead of UTC, so 04:05:06 UTC reads 13:05:06.
    const LocalZone tokyo("JST-9");
    EXPECT_EQ(TimeBean(1236398706).GetFullDateTimeString(), "2009-03-07 13:05:06");
}

TEST(TimeBeanTest, AnInstantThatCannotBeConvertedGivesMinusOne) {
    const LocalZone utc("UTC");
    // The second instant lies in a year that the calendar conversion still holds but an int
    // year number does not.
    for (const std::int64_t seconds :
         {std::numeric_limits<std::int64_t>::max(), std::int64_t{67768006181072904}}) {
        SCOPED_TRACE(seconds);
        const TimeBean time(seconds);
        EXPECT_EQ(time.GetYear(), -1);
        EXPECT_EQ(time.GetSecond(), -1);
        // Each -1 is printed as is, so the number string becomes six "-1" pieces run together.
        EXPECT_EQ(time.GetTimeString(), "-1:-1:-1");
        EXPECT_EQ(time.GetFullDateTimeNumberString(), "-1-1-1-1-1-1");
    }
}

TEST(TimeBeanTest, DefaultIsNow) {
    // Retries until the clock second is unchanged across construction, so the default object and
    // the one built from before must show the same second.
    for (;;) {
        const std::int64_t before = std::time(nullptr);
        const TimeBean now;
        if (std::time(nullptr) == before) {
            EXPECT_EQ(now.GetFullDateTimeString(), TimeBean(before).GetFullDateTimeString());
            break;
        }
    }
}
