// The server's day and tick counts become calendar values; century leap rules
// and the far ends of the range are where it goes wrong.

#include <gtest/gtest.h>

#include "db/base/IscDateTime.h"

namespace {

struct DateCase {
    std::int32_t days;  // since 1858-11-17
    db::Date date;
};

class IscDate : public testing::TestWithParam<DateCase> {};

TEST_P(IscDate, DaysBecomeTheCivilDate)
{
    EXPECT_EQ(db::dateFromIsc(GetParam().days), GetParam().date);
}

INSTANTIATE_TEST_SUITE_P(
    Dates, IscDate,
    testing::Values(DateCase{0, {1858, 11, 17}}, DateCase{-1, {1858, 11, 16}},
                    DateCase{-678575, {1, 1, 1}}, DateCase{-94493, {1600, 3, 1}},
                    DateCase{15078, {1900, 2, 28}}, DateCase{15079, {1900, 3, 1}},
                    DateCase{51603, {2000, 2, 29}}, DateCase{51604, {2000, 3, 1}},
                    DateCase{60369, {2024, 2, 29}}, DateCase{2973483, {9999, 12, 31}}));

// The next day of the Gregorian calendar, by its own rules, as a witness
// independent of how dateFromIsc counts.
db::Date nextDay(db::Date d)
{
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.day < lengths[d.month - 1])
        return {d.year, d.month, d.day + 1};
    if (d.month < 12)
        return {d.year, d.month + 1, 1};
    return {d.year + 1, 1, 1};
}

TEST(IscDateRange, EveryDayFromYear1To9999IsTheNextCalendarDay)
{
    db::Date expected{1, 1, 1};
    int mismatches = 0;
    for (std::int32_t days = -678575; days <= 2973483; ++days) {
        const db::Date got = db::dateFromIsc(days);
        if (!(got == expected) && ++mismatches <= 5)
            ADD_FAILURE() << "day " << days << ": " << got.year << "-" << got.month << "-"
                          << got.day << ", expected " << expected.year << "-" << expected.month
                          << "-" << expected.day;
        expected = nextDay(expected);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(expected, (db::Date{10000, 1, 1}));
}

struct TimeCase {
    std::uint32_t ticks;  // 1/10000 s since midnight
    db::TimeOfDay time;
};

class IscTime : public testing::TestWithParam<TimeCase> {};

TEST_P(IscTime, TicksBecomeTheTimeOfDay)
{
    EXPECT_EQ(db::timeFromIsc(GetParam().ticks), GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(Times, IscTime,
                         testing::Values(TimeCase{0, {0, 0, 0, 0}},
                                         TimeCase{476551234, {13, 14, 15, 1234}},
                                         TimeCase{863999999, {23, 59, 59, 9999}},
                                         TimeCase{10000, {0, 0, 1, 0}}));

}  // namespace
