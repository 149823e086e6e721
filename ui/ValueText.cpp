#include "ValueText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

#include <QDate>
#include <QTime>

#include "db/components/IBQuery.h"
#include "db/rows/DecFloat.h"
#include "db/rows/RoomToHold.h"
#include "text/Memo.h"

namespace ui {

namespace {

// What a locale contributes to value text, looked up once per locale.
struct LocaleFormats {
    QLocale locale;
    QString point;
    QString shortDate;
    QString longTime;
};

// Removes the time-zone parts ("t" runs outside quoted text) and the blanks
// around them: a time of day read from the database has no zone.
QString withoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            out += c;
    }
    return out.simplified();
}

const LocaleFormats& formatsOf(const QLocale& locale)
{
    static thread_local LocaleFormats cached{QLocale::c(), {}, {}, {}};
    static thread_local bool filled = false;
    if (!filled || !(cached.locale == locale)) {
        cached.locale = locale;
        cached.point = locale.decimalPoint();
        cached.shortDate = locale.dateFormat(QLocale::ShortFormat);
        cached.longTime = withoutTimeZone(locale.timeFormat(QLocale::LongFormat));
        filled = true;
    }
    return cached;
}

// The digits of a general format: shortest form with at most 15
// significant digits, fixed-point while the exponent is within -5..14,
// otherwise scientific ("1.5E-7", "1E20").
QString generalFormat(double v, const QString& point)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (v == 0)
        return QStringLiteral("0");
    // to_chars, unlike printf, ignores the C library's locale, which the
    // application object sets from the session: under a decimal comma
    // printf's digits would carry a comma of their own.
    char buf[40];
    const char* const end =
        std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14).ptr;
    const char* const e =
        std::find(static_cast<const char*>(buf), end, 'e');  // [-]d.dddddddddddddde[+-]x
    const bool negative = buf[0] == '-';
    QString digits;
    for (const char* p = buf + (negative ? 1 : 0); p != e; ++p)
        if (*p != '.')
            digits += QLatin1Char(*p);
    const char* exponentText = e + 1;
    if (*exponentText == '+')
        ++exponentText;
    int exponent = 0;
    std::from_chars(exponentText, end, exponent);
    while (digits.size() > 1 && digits.endsWith(u'0'))
        digits.chop(1);

    QString text = negative ? QStringLiteral("-") : QString();
    if (exponent < -5 || exponent > 14) {
        text += digits.left(1);
        if (digits.size() > 1)
            text += point + digits.mid(1);
        return text + u'E' + QString::number(exponent);
    }
    if (exponent < 0)
        return text + u'0' + point + QString(-exponent - 1, u'0') + digits;
    if (digits.size() <= exponent + 1)
        return text + digits + QString(exponent + 1 - digits.size(), u'0');
    return text + digits.left(exponent + 1) + point + digits.mid(exponent + 1);
}

// An exact amount with up to four decimals, trailing zeros dropped, no
// grouping and no currency symbol.
QString currencyFormat(const db::ScaledInt& v, const QString& point)
{
    const std::uint64_t magnitude =
        v.value < 0 ? 0 - static_cast<std::uint64_t>(v.value) : static_cast<std::uint64_t>(v.value);
    std::uint64_t unit = 1;
    for (int i = 0; i < -v.scale; ++i)
        unit *= 10;
    QString fraction = QString::number(magnitude % unit).rightJustified(-v.scale, u'0');
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    QString text =
        (v.value < 0 ? QStringLiteral("-") : QString()) + QString::number(magnitude / unit);
    return fraction.isEmpty() ? text : text + point + fraction;
}

QString scaledText(const db::ScaledInt& v, const LocaleFormats& f)
{
    if (v.scale == 0)
        return QString::number(v.value);
    if (v.scale >= -4)
        return currencyFormat(v, f.point);
    return generalFormat(static_cast<double>(v.value) / std::pow(10.0, -v.scale), f.point);
}

// Every digit of a 128-bit exact number, the point before the scale's last
// ones, trailing zeros of the fraction dropped as for the narrower numbers.
QString scaled128Text(const db::ScaledInt128& v, const LocaleFormats& f)
{
    using Bits = unsigned __int128;
    const Bits bits = static_cast<Bits>(static_cast<std::uint64_t>(v.high)) << 64 | v.low;
    const bool negative = v.high < 0;
    Bits magnitude = negative ? ~bits + 1 : bits;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    const auto places = static_cast<std::size_t>(-std::min(v.scale, 0));
    if (digits.size() <= places)
        digits.insert(0, places + 1 - digits.size(), '0');
    std::string fraction = digits.substr(digits.size() - places);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    QString text = (negative ? QStringLiteral("-") : QString())
                   + QString::fromLatin1(digits.substr(0, digits.size() - places));
    return fraction.empty() ? text : text + f.point + QString::fromLatin1(fraction);
}

QString decFloatText(const db::DecFloat& v, const LocaleFormats& f)
{
    return QString::fromLatin1(db::scientificString(v, '.')).replace(u'.', f.point);
}

QString dateText(const db::Date& d, const LocaleFormats& f)
{
    return f.locale.toString(QDate(d.year, d.month, d.day), f.shortDate);
}

QString timeText(const db::TimeOfDay& t, const LocaleFormats& f)
{
    return f.locale.toString(QTime(t.hour, t.minute, t.second), f.longTime);
}

QString timestampText(const db::Timestamp& ts, const LocaleFormats& f)
{
    if (ts.time == db::TimeOfDay{})
        return dateText(ts.date, f);
    return dateText(ts.date, f) + u' ' + timeText(ts.time, f);
}

QString timestampTzText(const db::TimestampTz& v, const LocaleFormats& f)
{
    return timestampText(v.local, f) + u' ' + QString::fromUtf8(v.zone);
}

QString timeTzText(const db::TimeTz& v, const LocaleFormats& f)
{
    return timeText(v.local, f) + u' ' + QString::fromUtf8(v.zone);
}

// CHAR and VARCHAR text ends at an embedded NUL, as a C string would.
QString stringText(const std::string& s) { return QString::fromUtf8(s.c_str()); }

// Text of every value that is not a blob; blobs are the caller's.
QString scalarText(const db::FieldValue& value, const QLocale& locale)
{
    const LocaleFormats& f = formatsOf(locale);
    struct Visitor {
        const LocaleFormats& f;
        QString operator()(std::monostate) const { return {}; }
        QString operator()(std::int64_t v) const { return QString::number(v); }
        QString operator()(const db::ScaledInt& v) const { return scaledText(v, f); }
        QString operator()(double v) const { return generalFormat(v, f.point); }
        QString operator()(const db::Date& v) const { return dateText(v, f); }
        QString operator()(const db::TimeOfDay& v) const { return timeText(v, f); }
        QString operator()(const db::Timestamp& v) const { return timestampText(v, f); }
        QString operator()(const std::string& v) const { return stringText(v); }
        QString operator()(bool v) const
        {
            return v ? QStringLiteral("True") : QStringLiteral("False");
        }
        QString operator()(const db::BlobId&) const { return {}; }
        QString operator()(const db::ScaledInt128& v) const { return scaled128Text(v, f); }
        QString operator()(const db::DecFloat& v) const { return decFloatText(v, f); }
        QString operator()(const db::TimestampTz& v) const { return timestampTzText(v, f); }
        QString operator()(const db::TimeTz& v) const { return timeTzText(v, f); }
    };
    return std::visit(Visitor{f}, value);
}

}  // namespace

QString cellText(const db::TField& field, const db::FieldValue& value, const QLocale& locale)
{
    if (std::holds_alternative<db::BlobId>(value))
        return field.dataType() == db::FieldType::Memo ? QStringLiteral("(MEMO)")
                                                       : QStringLiteral("(BLOB)");
    return scalarText(value, locale);
}

// What a picked blob takes per byte while it becomes the editor's text: the
// text in two-byte characters, and the editor's insertion of it
// (text::kMemoBytesPerCharacter), the bytes read being freed before that.
constexpr std::uint64_t kPickBytesPerByte = 2 + text::kMemoBytesPerCharacter;

QString pickText(const db::TIBQuery& query, int row, int column, const QLocale& locale)
{
    if (row < 0)
        return {};
    const db::FieldValue value = query.value(row, column);
    const auto* blob = std::get_if<db::BlobId>(&value);
    if (!blob)
        return scalarText(value, locale);
    const std::string& name = query.fields()[static_cast<std::size_t>(column)].fieldName();
    const db::BlobText content = query.blobText(column, *blob, [&](std::uint64_t bytes) {
        db::checkRoomToHold("The value of column " + name, bytes, kPickBytesPerByte,
                            "select a part of it in the statement (SUBSTRING), or give the "
                            "program more memory");
    });
    if (content.latin1)
        return QString::fromLatin1(content.bytes);
    QString text = QString::fromUtf8(content.bytes);
    // The decoder reserves a character per byte: a blob of tens of MiB in
    // two-byte characters would hold half as much again unused. Giving it
    // back shrinks the block where it is.
    if (text.capacity() - text.size() > text.size() / 8)
        text.squeeze();
    return text;
}

}  // namespace ui
