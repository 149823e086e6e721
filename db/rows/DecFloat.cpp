/*
 * Unpacks a decimal number's bits into sign, digits and exponent, and writes those as text. Both
 * public decoders go through decode, which differs between the formats only in total width,
 * exponent width and bias. It reads the leading digit from the combination field and lets
 * appendDeclet add the others three at a time. The result is an integer coefficient without
 * leading zeros and a power of ten, from which scientificString places the point.
 */
#include "db/rows/DecFloat.h"

namespace db {
namespace {

using Bits = unsigned __int128;

// Three digits from a 10-bit declet of densely packed decimal.
void appendDeclet(unsigned d, std::string& out)
{
    const auto bit = [d](int i) { return (d >> i) & 1U; };
    const unsigned high = d >> 7, middle = (d >> 4) & 7U, low = d & 7U;
    unsigned d0 = high, d1 = middle, d2 = low;
    // With bit 3 clear all three digits are 0 to 7 and stand in plain binary: 0x123 gives 223.
    // With it set, at least one digit is 8 or 9 and needs only its lowest bit, which frees bits to
    // say which digits are large: 0x00A gives 080, 0x0FF gives 999.
    if (bit(3) != 0) {
        const unsigned b0 = bit(0), b4 = bit(4), b7 = bit(7);
        const unsigned pair = (d >> 8) & 3U, upper = (d >> 5) & 3U;  // b9b8, b6b5
        switch ((d >> 1) & 3U) {
        case 0:
            d2 = 8 + b0;
            break;
        case 1:
            d1 = 8 + b4;
            d2 = upper << 1 | b0;
            break;
        case 2:
            d0 = 8 + b7;
            d2 = pair << 1 | b0;
            break;
        default:
            switch (upper) {
            case 0:
                d0 = 8 + b7;
                d1 = 8 + b4;
                d2 = pair << 1 | b0;
                break;
            case 1:
                d0 = 8 + b7;
                d1 = pair << 1 | b4;
                d2 = 8 + b0;
                break;
            case 2:
                d1 = 8 + b4;
                d2 = 8 + b0;
                break;
            default:
                d0 = 8 + b7;
                d1 = 8 + b4;
                d2 = 8 + b0;
                break;
            }
        }
    }
    out += static_cast<char>('0' + d0);
    out += static_cast<char>('0' + d1);
    out += static_cast<char>('0' + d2);
}

// totalBits wide: a sign bit, a 5-bit combination field, exponentBits of
// exponent continuation, then the declets.
DecFloat decode(Bits bits, int totalBits, int exponentBits, int bias)
{
    DecFloat v;
    v.negative = ((bits >> (totalBits - 1)) & 1U) != 0;
    const auto combination = static_cast<unsigned>((bits >> (totalBits - 6)) & 0x1FU);
    // Gives 5 declets for 64 bits and 11 for 128, so 16 and 34 digits with the leading one.
    const int declets = (totalBits - 6 - exponentBits) / 10;
    if ((combination & 0x1EU) == 0x1EU) {
        if (combination == 0x1EU)
            v.kind = DecFloat::Kind::Infinity;
        else
            v.kind = ((bits >> (totalBits - 7)) & 1U) != 0 ? DecFloat::Kind::SignalingNaN
                                                           : DecFloat::Kind::QuietNaN;
        // Infinities and NaNs return before digits and exponent are set; only kind and negative
        // count for them.
        return v;
    }
    unsigned exponentHigh = 0, leading = 0;
    // A leading 8 or 9 moves the exponent's top two bits one place down from the field's end:
    // 11010 means exponent bits 01 and digit 8.
    if ((combination & 0x18U) == 0x18U) {
        exponentHigh = (combination >> 1) & 3U;
        leading = 8 + (combination & 1U);
    } else {
        exponentHigh = combination >> 3;
        leading = combination & 7U;
    }
    const auto continuation =
        static_cast<unsigned>((bits >> (declets * 10)) & ((Bits{1} << exponentBits) - 1));
    // For 0x2238000000000001 the high bits are 1 and the continuation 142, so 256 + 142 - 398
    // gives exponent 0, and the digits come to "1".
    v.exponent = static_cast<int>(exponentHigh << exponentBits | continuation) - bias;
    std::string digits(1, static_cast<char>('0' + leading));
    for (int i = declets - 1; i >= 0; --i)
        appendDeclet(static_cast<unsigned>((bits >> (i * 10)) & 0x3FFU), digits);
    const auto first = digits.find_first_not_of('0');
    // A zero coefficient keeps one digit, which scientificString relies on, and its exponent is
    // kept as well.
    v.digits = first == std::string::npos ? "0" : digits.substr(first);
    return v;
}

}  // namespace

DecFloat decodeDecimal64(std::uint64_t bits) { return decode(bits, 64, 8, 398); }

DecFloat decodeDecimal128(std::uint64_t high, std::uint64_t low)
{
    return decode(Bits{high} << 64 | low, 128, 12, 6176);
}

std::string scientificString(const DecFloat& value, char point)
{
    std::string text = value.negative ? "-" : "";
    switch (value.kind) {
    case DecFloat::Kind::Infinity:
        return text + "Infinity";
    case DecFloat::Kind::QuietNaN:
        return text + "NaN";
    case DecFloat::Kind::SignalingNaN:
        return text + "sNaN";
    case DecFloat::Kind::Finite:
        break;
    }
    const std::string& digits = value.digits;
    const int count = static_cast<int>(digits.size());
    // The power of ten of the first digit: "12345" with exponent -2 has 2, and three whole digits,
    // giving 123.45.
    const int adjusted = value.exponent + count - 1;
    if (value.exponent <= 0 && adjusted >= -6) {
        if (value.exponent == 0)
            return text + digits;
        const int whole = count + value.exponent;  // digits before the point
        if (whole > 0)
            return text + digits.substr(0, static_cast<std::size_t>(whole)) + point
                   + digits.substr(static_cast<std::size_t>(whole));
        // Here whole is zero or negative: "123" with exponent -6 gives -3, so three zeros follow
        // the point: 0.000123.
        return text + '0' + point + std::string(static_cast<std::size_t>(-whole), '0') + digits;
    }
    // "123" with exponent 5 becomes 1.23E+7; a single digit gets no point.
    text += digits[0];
    if (count > 1)
        text += point + digits.substr(1);
    return text + 'E' + (adjusted < 0 ? '-' : '+')
           + std::to_string(adjusted < 0 ? -adjusted : adjusted);
}

}  // namespace db
