/*
 * Converts text between Firebird character sets and UTF-8, with a table that maps each listed
 * set's id and name to its width and iconv name. Decoding looks the set up by id, encoding by
 * name, and both then split the same way: sets that keep their bytes, single-byte sets served from
 * a 256-entry table, and multi-byte sets passed through iconv. Tables and decoding converters are
 * built on first use and kept in function-level statics indexed by set id. Decoding replaces what
 * it cannot read, while encoding throws.
 */
#include "db/encoding/Charset.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include <iconv.h>

#include "db/base/Errors.h"

namespace db {

namespace {

struct CharsetInfo {
    // Indexes the 256-entry arrays of findById, byteTable and decoder, so it must stay within 0 to
    // 255.
    int id;
    std::string_view name;  // as RDB$CHARACTER_SETS names it
    int bytesPerChar;
    const char* iconvName;  // nullptr: no glibc converter
};

// Ids and widths as a Firebird 3.0 database lists them in RDB$CHARACTER_SETS.
// CYRL decodes as CP1251 and TIS620 as CP874: checked byte by byte against
// the server's own transliteration. The table reads best in columns.
// clang-format off
constexpr CharsetInfo kCharsets[] = {
    {0, "NONE", 1, nullptr},           {1, "OCTETS", 1, nullptr},
    {2, "ASCII", 1, "ASCII"},          {3, "UNICODE_FSS", 3, nullptr},
    {4, "UTF8", 4, nullptr},           {5, "SJIS_0208", 2, "SHIFT_JIS"},
    {6, "EUCJ_0208", 2, "EUC-JP"},     {9, "DOS737", 1, "CP737"},
    {10, "DOS437", 1, "CP437"},        {11, "DOS850", 1, "CP850"},
    {12, "DOS865", 1, "CP865"},        {13, "DOS860", 1, "CP860"},
    {14, "DOS863", 1, "CP863"},        {15, "DOS775", 1, "CP775"},
    {16, "DOS858", 1, "CP858"},        {17, "DOS862", 1, "CP862"},
    {18, "DOS864", 1, "CP864"},        {19, "NEXT", 1, nullptr},
    {21, "ISO8859_1", 1, "ISO-8859-1"}, {22, "ISO8859_2", 1, "ISO-8859-2"},
    {23, "ISO8859_3", 1, "ISO-8859-3"}, {34, "ISO8859_4", 1, "ISO-8859-4"},
    {35, "ISO8859_5", 1, "ISO-8859-5"}, {36, "ISO8859_6", 1, "ISO-8859-6"},
    {37, "ISO8859_7", 1, "ISO-8859-7"}, {38, "ISO8859_8", 1, "ISO-8859-8"},
    {39, "ISO8859_9", 1, "ISO-8859-9"}, {40, "ISO8859_13", 1, "ISO-8859-13"},
    {44, "KSC_5601", 2, "EUC-KR"},     {45, "DOS852", 1, "CP852"},
    {46, "DOS857", 1, "CP857"},        {47, "DOS861", 1, "CP861"},
    {48, "DOS866", 1, "CP866"},        {49, "DOS869", 1, "CP869"},
    {50, "CYRL", 1, "CP1251"},         {51, "WIN1250", 1, "CP1250"},
    {52, "WIN1251", 1, "CP1251"},      {53, "WIN1252", 1, "CP1252"},
    {54, "WIN1253", 1, "CP1253"},      {55, "WIN1254", 1, "CP1254"},
    {56, "BIG_5", 2, "BIG5"},          {57, "GB_2312", 2, "GB2312"},
    {58, "WIN1255", 1, "CP1255"},      {59, "WIN1256", 1, "CP1256"},
    {60, "WIN1257", 1, "CP1257"},      {63, "KOI8R", 1, "KOI8-R"},
    {64, "KOI8U", 1, "KOI8-U"},        {65, "WIN1258", 1, "CP1258"},
    {66, "TIS620", 1, "CP874"},        {67, "GBK", 2, "GBK"},
    {68, "CP943C", 2, "IBM943"},       {69, "GB18030", 4, "GB18030"},
};
// clang-format on

constexpr int kNext = 19;

// glibc has no NeXTSTEP converter: the server's table for bytes 0x80-0xFF.
constexpr char16_t kNextUpperHalf[128] = {
    0x00A0, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB,
    0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D9,
    0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00B5, 0x00D7, 0x00F7, 0x00A9, 0x00A1, 0x00A2, 0x00A3,
    0x2044, 0x00A5, 0x0192, 0x00A7, 0x00A4, 0x2019, 0x201C, 0x00AB, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x00AE, 0x2013, 0x2020, 0x2021, 0x00B7, 0x00A6, 0x00B6, 0x2022, 0x201A, 0x201E, 0x201D, 0x00BB,
    0x2026, 0x2030, 0x00AC, 0x00BF, 0x00B9, 0x02CB, 0x00B4, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9,
    0x00A8, 0x00B2, 0x02DA, 0x00B8, 0x00B3, 0x02DD, 0x02DB, 0x02C7, 0x2014, 0x00B1, 0x00BC, 0x00BD,
    0x00BE, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00C6, 0x00ED, 0x00AA, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x0141, 0x00D8, 0x0152, 0x00BA,
    0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00E6, 0x00F9, 0x00FA, 0x00FB, 0x0131, 0x00FC, 0x00FD,
    0x0142, 0x00F8, 0x0153, 0x00DF, 0x00FE, 0x00FF, 0xFFFD, 0xFFFD,
};

// Where the server's tables differ from glibc's, the server's win: data it
// stored from Unicode must come back as the same letters.
struct ByteOverride {
    int charsetId;
    unsigned char byte;
    char32_t codePoint;
};
constexpr ByteOverride kServerOverrides[] = {
    {37, 0xA1, 0x02BD}, {37, 0xA2, 0x02BC}, {38, 0xAF, 0x203E},
    {64, 0xAE, 0x045E}, {64, 0xBE, 0x040E},
};

constexpr char32_t kReplacement = 0xFFFD;
// Lies above U+10FFFF, so no character read from text can equal it and byteFor never matches an
// undefined byte.
constexpr char32_t kUndefined = 0xFFFFFFFF;

// Looks the id up in an array of pointers into kCharsets, so a lookup costs no search; ids between
// the listed ones, such as 20, give null just as ids outside 0 to 255 do.
const CharsetInfo* findById(int id)
{
    static const auto index = [] {
        std::array<const CharsetInfo*, 256> byId{};
        for (const auto& info : kCharsets)
            byId[info.id] = &info;
        return byId;
    }();
    return id >= 0 && id < 256 ? index[id] : nullptr;
}

std::string upperTrimmed(std::string_view name)
{
    // The cast keeps bytes from 0x80 up from comparing as negative, and so as blanks, where char
    // is signed. Leading blanks stay, so a name that begins with one matches no set.
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
        name.remove_suffix(1);
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

const CharsetInfo* findByName(std::string_view name)
{
    const std::string wanted = upperTrimmed(name);
    for (const auto& info : kCharsets)
        if (info.name == wanted)
            return &info;
    return nullptr;
}

// ---- UTF-8 ---------------------------------------------------------------

struct Utf8Char {
    char32_t codePoint;
    std::size_t length;  // of the character, or of the invalid run to skip
    bool valid;
};

// Reads one character; an invalid sequence is skipped as its longest valid
// prefix (at least one byte), so a cut-off character becomes one U+FFFD.
Utf8Char readUtf8(std::string_view s, std::size_t pos)
{
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80)
        return {b0, 1, true};
    std::size_t length = 0;
    char32_t cp = 0;
    // The allowed range of the next byte. It is narrower than 0x80 to 0xBF only for the second
    // byte after certain lead bytes, which is where overlong forms, surrogates and values past
    // U+10FFFF show.
    unsigned char low = 0x80, high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, so they fall through to the last
    // branch, as do stray continuation bytes and lead bytes above 0xF4.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, cp = b0 & 0x0F;
        // E0 80 80 would be an overlong form and ED A0 80 a surrogate; both fail at the second
        // byte and are skipped with length 1.
        low = b0 == 0xE0 ? 0xA0 : 0x80;
        high = b0 == 0xED ? 0x9F : 0xBF;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, cp = b0 & 0x07;
        low = b0 == 0xF0 ? 0x90 : 0x80;
        high = b0 == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {kReplacement, 1, false};
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (pos + k >= s.size())
            return {kReplacement, k, false};
        const auto b = static_cast<unsigned char>(s[pos + k]);
        // k counts the bytes accepted so far, so the byte that broke the sequence is not skipped
        // and is read again as a possible start: E2 82 41 gives one invalid run of 2, then the
        // letter A.
        if (b < low || b > high)
            return {kReplacement, k, false};
        // Each continuation byte adds six bits: for E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        low = 0x80, high = 0xBF;
    }
    return {cp, length, true};
}

// npos when all of s is valid UTF-8.
std::size_t firstInvalidUtf8(std::string_view s)
{
    for (std::size_t pos = 0; pos < s.size();) {
        const Utf8Char c = readUtf8(s, pos);
        if (!c.valid)
            return pos;
        pos += c.length;
    }
    return std::string_view::npos;
}

// Picks the shortest form by range and does not check cp, so callers must pass a real code point,
// not kUndefined. U+20AC takes the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8Repaired(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    for (std::size_t pos = 0; pos < bytes.size();) {
        const Utf8Char c = readUtf8(bytes, pos);
        if (c.valid)
            out.append(bytes.substr(pos, c.length));
        else
            appendUtf8(out, kReplacement);
        pos += c.length;
    }
    return out;
}

std::string utf8OrLatin1(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // Latin-1 bytes equal their code points, and none passes U+00FF, so two UTF-8 bytes each are
    // enough: 0xE9 becomes C3 A9.
    out.reserve(bytes.size() * 2);
    for (char c : bytes)
        appendUtf8(out, static_cast<unsigned char>(c));
    return out;
}

// ---- iconv ---------------------------------------------------------------

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

// A null handle when this system has no such converter.
IconvHandle openIconv(const char* to, const char* from)
{
    const iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as -1, not null; turned to null here, the handle tests false and
    // its deleter does not run on an invalid descriptor.
    return IconvHandle(cd == reinterpret_cast<iconv_t>(-1) ? nullptr : cd);
}

// Converts as far as iconv can; returns errno of the stop (0 when all of
// `in` was converted) and leaves `in` at the first byte not converted.
int convert(iconv_t cd, std::string_view& in, std::string& out)
{
    char buffer[4096];
    auto* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    int stop = 0;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        // iconv moves inPtr and inLeft itself, so after E2BIG, which only means the buffer is
        // full, the next pass goes on from where this one stopped with an empty buffer.
        const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            stop = errno;
            break;
        }
    }
    if (stop == 0) {
        // Converters that combine characters (CP1255, CP1258) hold the last
        // one back until they are flushed.
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }
    in = std::string_view(inPtr, inLeft);
    return stop;
}

// ---- single-byte sets: one table per set, built on first use ------------

struct ByteTable {
    std::array<char32_t, 256> codePoint;  // kUndefined where the set has none
    // An undefined byte holds the three bytes of U+FFFD here, so decoding needs no test for it,
    // while codePoint keeps it from being found when encoding.
    std::array<std::array<char, 4>, 256> utf8;
    std::array<unsigned char, 256> utf8Length;
};

char32_t iconvByte(iconv_t cd, unsigned char byte)
{
    // Clears any state left by the byte before, since one converter serves all 256 calls.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const char in[1] = {static_cast<char>(byte)};
    std::string_view rest(in, 1);
    std::string out;
    if (convert(cd, rest, out) != 0 || out.empty())
        return kUndefined;
    const Utf8Char c = readUtf8(out, 0);
    return c.valid && c.length == out.size() ? c.codePoint : kUndefined;
}

std::unique_ptr<ByteTable> buildTable(const CharsetInfo& info)
{
    // NEXT is the set without an iconv name that gets here; NONE, OCTETS and the UTF-8 sets are
    // turned aside by decodeToUtf8 and keepsBytes beforehand.
    IconvHandle cd = info.iconvName ? openIconv("UTF-8", info.iconvName) : nullptr;
    if (info.iconvName && !cd)
        return nullptr;
    auto table = std::make_unique<ByteTable>();
    for (int b = 0; b < 256; ++b) {
        char32_t cp = info.id == kNext ? (b < 0x80 ? char32_t(b) : kNextUpperHalf[b - 0x80])
                                       : iconvByte(static_cast<iconv_t>(cd.get()), b);
        for (const auto& o : kServerOverrides)
            if (o.charsetId == info.id && o.byte == b)
                cp = o.codePoint;
        // A U+FFFD in the table would let byteFor encode a U+FFFD in the text as some byte; as
        // undefined it is refused instead. For NEXT these are bytes 0xFE and 0xFF.
        if (cp == kReplacement)
            cp = kUndefined;
        std::string bytes;
        appendUtf8(bytes, cp == kUndefined ? kReplacement : cp);
        table->codePoint[b] = cp;
        table->utf8Length[b] = static_cast<unsigned char>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), table->utf8[b].begin());
    }
    return table;
}

// Null when this system has no converter for the set.
const ByteTable* byteTable(const CharsetInfo& info)
{
    static std::array<std::once_flag, 256> built;
    static std::array<std::unique_ptr<ByteTable>, 256> tables;
    // The outcome is kept either way: a set whose converter is missing stays null and is not tried
    // again. The returned pointer stays good, as the array is static and its entry is not
    // replaced.
    std::call_once(built[info.id], [&] { tables[info.id] = buildTable(info); });
    return tables[info.id].get();
}

std::string decodeSingleByte(const ByteTable& table, std::string_view bytes)
{
    // The first pass adds up the exact output size, so the second can write through a raw pointer
    // without growing the string: the WIN1252 bytes 41 80 need 1 + 3 = 4 bytes.
    std::size_t size = 0;
    for (char c : bytes)
        size += table.utf8Length[static_cast<unsigned char>(c)];
    std::string out(size, '\0');
    char* dest = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        for (unsigned char k = 0; k < table.utf8Length[b]; ++k)
            *dest++ = table.utf8[b][k];
    }
    return out;
}

// ---- multi-byte sets -----------------------------------------------------

// One converter per set, kept for the process (null when the system has
// none); the layer decodes from one thread only, and the state is reset
// before every value.
iconv_t decoder(const CharsetInfo& info)
{
    static std::array<std::once_flag, 256> opened;
    static std::array<IconvHandle, 256> handles;
    std::call_once(opened[info.id], [&] { handles[info.id] = openIconv("UTF-8", info.iconvName); });
    return static_cast<iconv_t>(handles[info.id].get());
}

std::string decodeMultiByte(iconv_t cd, std::string_view bytes)
{
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(bytes.size() * 2);
    // Each failed round drops one byte and writes one U+FFFD, so the loop must end. An incomplete
    // character at the end of the value stops iconv too: a lone lead byte there gives one U+FFFD,
    // and the empty rest then converts with 0.
    while (convert(cd, bytes, out) != 0) {
        appendUtf8(out, kReplacement);
        bytes.remove_prefix(1);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// ---- encoding ------------------------------------------------------------

[[noreturn]] void throwUnrepresentable(const CharsetInfo& info, std::string_view utf8,
                                       std::size_t pos)
{
    const Utf8Char c = readUtf8(utf8, pos);
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c.codePoint));
    throw EIBClientError("Character \"" + std::string(utf8.substr(pos, c.length)) + "\" (" + code
                         + ") cannot be represented in character set " + std::string(info.name));
}

void requireValidUtf8(std::string_view utf8)
{
    const std::size_t pos = firstInvalidUtf8(utf8);
    if (pos == std::string_view::npos)
        return;
    // The offset is where the broken sequence starts, even if a later byte breaks it: for the
    // bytes 61 E2 82 it reports byte 0xE2 at offset 1.
    char detail[64];
    std::snprintf(detail, sizeof detail, "byte 0x%02X at offset %zu",
                  static_cast<unsigned>(static_cast<unsigned char>(utf8[pos])), pos);
    throw EIBClientError(std::string("Text is not valid UTF-8 (") + detail + ")");
}

int byteFor(const ByteTable& table, char32_t cp)
{
    // ASCII usually maps to itself, so it skips the scan, but the table is asked first because a
    // set may use such a byte for another character.
    if (cp < 0x80 && table.codePoint[cp] == cp)
        return static_cast<int>(cp);
    for (int b = 0; b < 256; ++b)
        if (table.codePoint[b] == cp)
            return b;
    return -1;
}

[[noreturn]] void throwNoConverter(const CharsetInfo& info)
{
    throw EIBClientError("No converter for character set " + std::string(info.name)
                         + " on this system");
}

std::string encodeSingleByte(const CharsetInfo& info, std::string_view utf8)
{
    const ByteTable* table = byteTable(info);
    if (table == nullptr)
        throwNoConverter(info);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        // The validity flag is not looked at, so the caller must run requireValidUtf8 first, as
        // encodeFromUtf8 does.
        const Utf8Char c = readUtf8(utf8, pos);
        const int b = byteFor(*table, c.codePoint);
        if (b < 0)
            throwUnrepresentable(info, utf8, pos);
        out += static_cast<char>(b);
        pos += c.length;
    }
    return out;
}

std::string encodeMultiByte(const CharsetInfo& info, std::string_view utf8)
{
    const IconvHandle cd = openIconv(info.iconvName, "UTF-8");
    if (!cd)
        throwNoConverter(info);
    std::string out;
    std::string_view rest = utf8;
    // What convert leaves in rest starts at the character it could not convert, so the difference
    // in sizes is its offset: 4 bytes left of 10 gives 6.
    if (convert(static_cast<iconv_t>(cd.get()), rest, out) != 0)
        throwUnrepresentable(info, utf8, utf8.size() - rest.size());
    return out;
}

// True for a null info too, so after a false answer callers may use the pointer without a test.
bool keepsBytes(const CharsetInfo* info)
{
    return info == nullptr || info->id == charset::kNone || info->id == charset::kOctets
           || info->id == charset::kUnicodeFss || info->id == charset::kUtf8;
}

}  // namespace

bool isValidUtf8(std::string_view bytes)
{
    return firstInvalidUtf8(bytes) == std::string_view::npos;
}

int characterSetId(std::string_view name)
{
    const CharsetInfo* info = findByName(name);
    return info ? info->id : -1;
}

std::string_view characterSetName(int charsetId)
{
    const CharsetInfo* info = findById(charsetId);
    return info ? info->name : std::string_view();
}

int bytesPerCharacter(int charsetId)
{
    const CharsetInfo* info = findById(charsetId);
    return info ? info->bytesPerChar : 1;
}

std::string decodeToUtf8(int charsetId, std::string_view bytes)
{
    const CharsetInfo* info = findById(charsetId);
    // These sets must be sorted out before the width test: NONE and OCTETS have width 1 but no
    // converter or table.
    if (info == nullptr || info->id == charset::kNone || info->id == charset::kOctets)
        return utf8OrLatin1(bytes);
    if (info->id == charset::kUtf8 || info->id == charset::kUnicodeFss)
        return utf8Repaired(bytes);
    if (info->bytesPerChar == 1) {
        const ByteTable* table = byteTable(*info);
        return table ? decodeSingleByte(*table, bytes) : utf8OrLatin1(bytes);
    }
    const iconv_t cd = decoder(*info);
    return cd ? decodeMultiByte(cd, bytes) : utf8OrLatin1(bytes);
}

std::string decodeOwnedToUtf8(int charsetId, std::string&& bytes)
{
    // A valid value costs one scan and a move. A damaged one goes the ordinary way, where it is
    // scanned again and rebuilt.
    if (keepsBytes(findById(charsetId)) && isValidUtf8(bytes))
        return std::move(bytes);
    return decodeToUtf8(charsetId, std::string_view(bytes));
}

std::string encodeFromUtf8(std::string_view charsetName, std::string_view utf8)
{
    const CharsetInfo* info = findByName(charsetName);
    if (keepsBytes(info))
        return std::string(utf8);
    // Checked before conversion so that broken input is reported as such and not as a character
    // the set lacks.
    requireValidUtf8(utf8);
    if (info->bytesPerChar == 1)
        return encodeSingleByte(*info, utf8);
    return encodeMultiByte(*info, utf8);
}

}  // namespace db
