// TIME and TIMESTAMP WITH TIME ZONE: the value holds the UTC time and the
// zone's id; the local time and the zone's name come from the client
// library's own zone rules (IUtil of Firebird 4), declared by Firebird 4's
// headers only. Built with older headers there are none, and a session with
// a Firebird 4 server has the types sent as text (SessionBinding.h).
#include "db/rows/Converters.h"

#if FB_API_VER >= 40
#include <type_traits>

#include <firebird/Interface.h>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"
#include "db/client/StatusVector.h"
#endif

namespace db::converter {

#if FB_API_VER >= 40
namespace {

// Longer than any zone name of the zone rules, as Firebird's own tools take.
constexpr unsigned kZoneNameRoom = 64;

// The client library's helpers; the library answers with a Firebird 4 IUtil
// or later whenever it hands out these types.
Firebird::IUtil* util()
{
    static Firebird::IUtil* const instance =
        ClientLibrary::api().get_master_interface()->getUtilInterface();
    if (instance->cloopVTable->version < Firebird::IUtil::VERSION)
        throw EIBClientError("The client library cannot decode time zones");
    return instance;
}

struct Decoded {
    unsigned year = 0, month = 0, day = 0, hours = 0, minutes = 0, seconds = 0, fractions = 0;
    char zone[kZoneNameRoom] = {};
};

TimeOfDay timeOf(const Decoded& d)
{
    return TimeOfDay{static_cast<int>(d.hours), static_cast<int>(d.minutes),
                     static_cast<int>(d.seconds), static_cast<int>(d.fractions)};
}

template <class Call>
Decoded decoded(Call call)
{
    Decoded d;
    ObjectStatus status;
    call(status.get(), d);
    if (status.failed())
        throw EIBClientError("The client library could not decode a time zone");
    return d;
}

template <class T>
FieldValue readTimestampTz(const ColumnDescription&, const std::byte* in)
{
    const auto value = load<T>(in);
    const Decoded d = decoded([&](Firebird::CheckStatusWrapper* status, Decoded& out) {
        if constexpr (std::is_same_v<T, ISC_TIMESTAMP_TZ>)
            util()->decodeTimeStampTz(status, &value, &out.year, &out.month, &out.day, &out.hours,
                                      &out.minutes, &out.seconds, &out.fractions, kZoneNameRoom,
                                      out.zone);
        else
            util()->decodeTimeStampTzEx(status, &value, &out.year, &out.month, &out.day, &out.hours,
                                        &out.minutes, &out.seconds, &out.fractions, kZoneNameRoom,
                                        out.zone);
    });
    return TimestampTz{Timestamp{Date{static_cast<int>(d.year), static_cast<int>(d.month),
                                      static_cast<int>(d.day)},
                                 timeOf(d)},
                       d.zone};
}

template <class T>
FieldValue readTimeTz(const ColumnDescription&, const std::byte* in)
{
    const auto value = load<T>(in);
    const Decoded d = decoded([&](Firebird::CheckStatusWrapper* status, Decoded& out) {
        if constexpr (std::is_same_v<T, ISC_TIME_TZ>)
            util()->decodeTimeTz(status, &value, &out.hours, &out.minutes, &out.seconds,
                                 &out.fractions, kZoneNameRoom, out.zone);
        else
            util()->decodeTimeTzEx(status, &value, &out.hours, &out.minutes, &out.seconds,
                                   &out.fractions, kZoneNameRoom, out.zone);
    });
    return TimeTz{timeOf(d), d.zone};
}

const Converter timestampTz{sizeof(ISC_TIMESTAMP_TZ), packFixed<sizeof(ISC_TIMESTAMP_TZ)>,
                            readTimestampTz<ISC_TIMESTAMP_TZ>};
const Converter timeTz{sizeof(ISC_TIME_TZ), packFixed<sizeof(ISC_TIME_TZ)>,
                       readTimeTz<ISC_TIME_TZ>};
const Converter timestampTzEx{sizeof(ISC_TIMESTAMP_TZ_EX), packFixed<sizeof(ISC_TIMESTAMP_TZ_EX)>,
                              readTimestampTz<ISC_TIMESTAMP_TZ_EX>};
const Converter timeTzEx{sizeof(ISC_TIME_TZ_EX), packFixed<sizeof(ISC_TIME_TZ_EX)>,
                         readTimeTz<ISC_TIME_TZ_EX>};

}  // namespace

const Converter* const kTimestampTz = &timestampTz;
const Converter* const kTimeTz = &timeTz;
const Converter* const kTimestampTzEx = &timestampTzEx;
const Converter* const kTimeTzEx = &timeTzEx;
#else
const Converter* const kTimestampTz = nullptr;
const Converter* const kTimeTz = nullptr;
const Converter* const kTimestampTzEx = nullptr;
const Converter* const kTimeTzEx = nullptr;
#endif

}  // namespace db::converter
