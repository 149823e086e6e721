#pragma once
// The server's date and time encodings turned into calendar values: the
// standard library's civil calendar for days, integer math for the time of
// day. No C library time calls and no time zone.

#include <chrono>
#include <cstdint>

#include "db/base/FieldValue.h"

namespace db {

// ISC_DATE counts days from 1858-11-17 (the Modified Julian Day epoch),
// 40587 days before 1970-01-01, where sys_days counts from.
inline Date dateFromIsc(std::int32_t days)
{
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{days - 40587}}};
    return Date{static_cast<int>(date.year()), static_cast<int>(unsigned{date.month()}),
                static_cast<int>(unsigned{date.day()})};
}

// ISC_TIME counts 1/10000 s from midnight.
inline TimeOfDay timeFromIsc(std::uint32_t ticks)
{
    const std::uint32_t seconds = ticks / 10000;
    return TimeOfDay{static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60), static_cast<int>(ticks % 10000)};
}

}  // namespace db
