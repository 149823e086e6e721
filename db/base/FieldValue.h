#pragma once
// A field's raw value, independent of locale and presentation.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>

namespace db {

struct Date {
    int year = 0, month = 0, day = 0;
    bool operator==(const Date&) const = default;
};

struct TimeOfDay {
    int hour = 0, minute = 0, second = 0;
    int fraction = 0;  // in 1/10000 s, as the server keeps it
    bool operator==(const TimeOfDay&) const = default;
};

struct Timestamp {
    Date date;
    TimeOfDay time;
    bool operator==(const Timestamp&) const = default;
};

// An exact number: value * 10^scale (scale <= 0).
struct ScaledInt {
    std::int64_t value = 0;
    int scale = 0;
    bool operator==(const ScaledInt&) const = default;
};

// An exact number of up to 38 digits: (high * 2^64 + low) * 10^scale, the
// 128-bit two's complement value split into its words.
struct ScaledInt128 {
    std::int64_t high = 0;
    std::uint64_t low = 0;
    int scale = 0;
    bool operator==(const ScaledInt128&) const = default;
};

// A decimal floating-point number as IEEE 754 keeps it: sign, coefficient
// digits and exponent, or one of the special values.
struct DecFloat {
    enum class Kind { Finite, Infinity, QuietNaN, SignalingNaN };
    Kind kind = Kind::Finite;
    bool negative = false;
    std::string digits = "0";  // the coefficient, no leading zeros
    int exponent = 0;
    bool operator==(const DecFloat&) const = default;
};

// A time and date in the zone the value carries, named as the server names
// it: a region ("Europe/Budapest") or an offset ("+05:30").
struct TimestampTz {
    Timestamp local;
    std::string zone;
    bool operator==(const TimestampTz&) const = default;
};

struct TimeTz {
    TimeOfDay local;
    std::string zone;
    bool operator==(const TimeTz&) const = default;
};

// A blob's id in the server; its content is read on demand through the
// query that fetched it (TIBQuery::blobContent).
struct BlobId {
    std::uint32_t high = 0, low = 0;
    bool operator==(const BlobId&) const = default;
};

// Called with a blob's length in bytes, as the server gives it, before any
// of it is read; throws to refuse it.
using BlobLengthCheck = std::function<void(std::uint64_t bytes)>;

// std::monostate is NULL. Text is UTF-8, already decoded from the column's
// character set; CHAR keeps its padding to the declared width.
using FieldValue =
    std::variant<std::monostate, std::int64_t, ScaledInt, double, Date, TimeOfDay, Timestamp,
                 std::string, bool, BlobId, ScaledInt128, DecFloat, TimestampTz, TimeTz>;

inline bool isNull(const FieldValue& v) { return std::holds_alternative<std::monostate>(v); }

}  // namespace db
