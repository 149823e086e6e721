#pragma once
// The server's date and time encodings turned into calendar values by plain
// arithmetic: no C library time calls, no time zone, nothing per call but
// integer math.

#include <cstdint>

#include "FieldValue.h"

namespace db {

// ISC_DATE counts days from 1858-11-17 (the Modified Julian Day epoch).
inline Date dateFromIsc(std::int32_t days)
{
    // Civil-from-days on a calendar whose eras start on 0000-03-01.
    std::int64_t z = static_cast<std::int64_t>(days) - 40587 + 719468;  // 40587: 1970-01-01
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return Date{year, month, day};
}

// ISC_TIME counts 1/10000 s from midnight.
inline TimeOfDay timeFromIsc(std::uint32_t ticks)
{
    const std::uint32_t seconds = ticks / 10000;
    return TimeOfDay{static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
                     static_cast<int>(seconds % 60), static_cast<int>(ticks % 10000)};
}

}  // namespace db
