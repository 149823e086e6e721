// Column bytes decoded by their character set, and statement text encoded
// for the database's default character set.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/base/Errors.h"
#include "db/encoding/Charset.h"

namespace {

using db::decodeToUtf8;
using db::encodeFromUtf8;

const std::string kHungarian = "Árvíztűrő tükörfúrógép";
// The same text in cp1250 and ISO-8859-2, which agree on these letters.
const std::string kHungarianSingleByte = "\xc1rv\xedzt\xfbr\xf5 t\xfck\xf6rf\xfar\xf3g\xe9p";
// U+FFFD in UTF-8, the character that stands in for bytes that cannot be decoded.
const std::string kReplacement = "\xef\xbf\xbd";

// Gives the message of the refusal, or "(no error)" when the text encodes, so that a missing
// exception shows up as a plain mismatch. An exception of another type leaves the helper and fails
// the test.
std::string errorOf(std::string_view charset, std::string_view utf8)
{
    try {
        encodeFromUtf8(charset, utf8);
    } catch (const db::EIBClientError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(Charset, HungarianRoundTrips)
{
    struct Case {
        int id;
        const char* name;
        std::string stored;
    };
    // Encoding goes by name and decoding by id, so each row also checks that the two lead to the
    // same set.
    const Case cases[] = {
        {db::charset::kWin1250, "WIN1250", kHungarianSingleByte},
        {db::charset::kIso8859_2, "ISO8859_2", kHungarianSingleByte},
        {db::charset::kUtf8, "UTF8", kHungarian},
        {db::charset::kUnicodeFss, "UNICODE_FSS", kHungarian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeFromUtf8(c.name, kHungarian), c.stored);
        EXPECT_EQ(decodeToUtf8(c.id, c.stored), kHungarian);
    }
}

// The default character set is read from a CHAR column: it may come padded
// and in any case.
TEST(Charset, EncodeTakesNamesAsTheCatalogueGivesThem)
{
    // The padding must be dropped before the lookup. A name that is not recognised keeps the UTF-8
    // bytes, as NO_SUCH_SET does below, so a failed lookup would return kHungarian unchanged here.
    EXPECT_EQ(encodeFromUtf8("WIN1250                        ", kHungarian), kHungarianSingleByte);
    EXPECT_EQ(encodeFromUtf8("win1250", kHungarian), kHungarianSingleByte);
}

TEST(Charset, SetsThatKeepTheUtf8Bytes)
{
    // 0xFF cannot occur in UTF-8. These sets pass it through unchecked, whereas WIN1250 and GBK
    // refuse invalid text.
    const std::string invalid = "a\xff";
    for (const char* name : {"NONE", "UTF8", "UNICODE_FSS", "OCTETS", "NO_SUCH_SET", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(encodeFromUtf8(name, kHungarian), kHungarian);
        EXPECT_EQ(encodeFromUtf8(name, invalid), invalid);
    }
}

TEST(Charset, UnrepresentableCharacterIsNamed)
{
    EXPECT_EQ(errorOf("ISO8859_2", "price: 5 €"),
              "Character \"€\" (U+20AC) cannot be represented in character set ISO8859_2");
    EXPECT_EQ(errorOf("WIN1250", "Ω"),
              "Character \"Ω\" (U+03A9) cannot be represented in character set WIN1250");
    EXPECT_EQ(errorOf("ASCII", "abc é"),
              "Character \"é\" (U+00E9) cannot be represented in character set ASCII");
    // The first character exists in the set, so the encoder has to get past it and name the second
    // one. That one takes four bytes in UTF-8 and must be reported whole, with five hex digits.
    EXPECT_EQ(errorOf("SJIS_0208", "テ😀"),
              "Character \"😀\" (U+1F600) cannot be represented in character set SJIS_0208");
    // The euro sign refused for ISO8859_2 above does have a byte in WIN1252, 0x80.
    EXPECT_EQ(encodeFromUtf8("WIN1252", "5 €"), "5 \x80");
}

TEST(Charset, InvalidUtf8IsRefusedBeforeEncoding)
{
    // Offsets count bytes from 0: "ab" takes 0 and 1, and the 0xC3 at 2 opens a two-byte character
    // whose second byte is missing.
    EXPECT_EQ(errorOf("WIN1250", "ab\xc3"), "Text is not valid UTF-8 (byte 0xC3 at offset 2)");
    EXPECT_EQ(errorOf("GBK", "\xff"), "Text is not valid UTF-8 (byte 0xFF at offset 0)");
}

TEST(Charset, NoneOctetsAndUnknownFallBackToLatin1)
{
    for (int id : {db::charset::kNone, db::charset::kOctets, 200, -1}) {
        SCOPED_TRACE(id);
        // Valid UTF-8 is kept as it is; the fallback applies only to bytes that are not.
        EXPECT_EQ(decodeToUtf8(id, kHungarian), kHungarian);
        // 0xC1 cannot occur in UTF-8, so the string is read as Latin-1, where 0xC1 is Á and 0xED
        // is í.
        EXPECT_EQ(decodeToUtf8(id, "\xc1rv\xedz"), "Árvíz");
        // The explicit length keeps the NUL and the b after it; built from the literal alone, the
        // string would end at "a".
        EXPECT_EQ(decodeToUtf8(id, std::string("a\0b", 3)), std::string("a\0b", 3));
    }
}

// Bytes given up decode as the same bytes borrowed do; bytes that are their
// own UTF-8 keep their buffer, so a blob of tens of MiB is not copied.
TEST(Charset, OwnedBytesDecodeAsBorrowedOnes)
{
    for (int id : {db::charset::kNone, db::charset::kOctets, db::charset::kUtf8,
                   db::charset::kUnicodeFss, db::charset::kWin1250, 200}) {
        // In turn: valid UTF-8, Latin-1 text, ASCII with a stray byte at the end, and a NUL inside
        // the text.
        for (const std::string& bytes : {kHungarian, std::string("\xc1rv\xedz"),
                                         std::string("ab\xff"), std::string("a\0b", 3)}) {
            SCOPED_TRACE(std::to_string(id) + ": " + bytes);
            // The owned call gets a copy, because the borrowed call still needs the bytes.
            EXPECT_EQ(db::decodeOwnedToUtf8(id, std::string(bytes)), decodeToUtf8(id, bytes));
        }
    }
    // Long enough to live on the heap: a short string may sit inside the string object itself, and
    // its address would then change with the move.
    std::string blob(100000, 'x');
    const char* buffer = blob.data();
    // Both sides are char pointers, which EXPECT_EQ compares by address and not by content.
    EXPECT_EQ(db::decodeOwnedToUtf8(db::charset::kUtf8, std::move(blob)).data(), buffer);
}

TEST(Charset, InvalidBytesBecomeReplacementCharacters)
{
    const std::string r = kReplacement;
    struct Case {
        int id;
        std::string bytes;
        std::string decoded;
    };
    // The number of replacements matters. A character cut off by the end of the text gives one for
    // all its bytes (E2 82), while overlong forms, surrogates and values above U+10FFFF give one
    // for each byte. The "b" stands in a literal of its own because a hex escape would otherwise
    // take it in as a further digit.
    const Case cases[] = {
        {db::charset::kUtf8,
         "a\xff"
         "b",
         "a" + r + "b"},
        {db::charset::kUtf8, "\xe2\x82", r},                      // cut-off character
        {db::charset::kUtf8, "\xc0\xaf", r + r},                  // overlong form
        {db::charset::kUtf8, "\xed\xa0\x80", r + r + r},          // surrogate
        {db::charset::kUtf8, "\xf4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {db::charset::kUnicodeFss, "\x80z", r + "z"},
        {db::charset::kWin1250,
         "a\x81"
         "b",
         "a" + r + "b"},  // no character at 0x81
        {db::charset::kAscii, "a\xc1", "a" + r},
        {5, "\x83\x65\xff", "テ" + r},  // SJIS_0208
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decodeToUtf8(c.id, c.bytes), c.decoded);
    }
}

TEST(Charset, MultiByteSets)
{
    struct Case {
        int id;
        const char* name;
        std::string text;
        std::string stored;
    };
    // The second bytes in SJIS_0208 (0x65, 0x58, 0x67) and two of the bytes of the last GB18030
    // character (0x32, 0x36) are also ASCII codes, so a decoder that went byte by byte would turn
    // them into letters and digits.
    const Case cases[] = {
        {5, "SJIS_0208", "テスト", "\x83\x65\x83\x58\x83\x67"},
        {44, "KSC_5601", "한국어", "\xc7\xd1\xb1\xb9\xbe\xee"},
        {69, "GB18030", "简体𠀀", "\xbc\xf2\xcc\xe5\x95\x32\x82\x36"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeFromUtf8(c.name, c.text), c.stored);
        EXPECT_EQ(decodeToUtf8(c.id, c.stored), c.text);
        // The letters on both sides show that the decoder finds the character boundaries again on
        // entering and leaving the multi-byte run.
        EXPECT_EQ(decodeToUtf8(c.id, "a" + c.stored + "z"), "a" + c.text + "z");
    }
}

// Bytes where the server's tables differ from glibc's, or where glibc has no
// converter at all, decode as the server stored them.
TEST(Charset, ServerTablesWin)
{
    EXPECT_EQ(decodeToUtf8(64, "\xae\xbe"), "ўЎ");    // KOI8U
    // The expected bytes CA BD are U+02BD in UTF-8.
    EXPECT_EQ(decodeToUtf8(37, "\xa1"), "\xca\xbd");  // ISO8859_7: U+02BD
    EXPECT_EQ(decodeToUtf8(19, "\x80\xa4\xe8"), "\xc2\xa0"
                                                "⁄Ł");  // NEXT
    EXPECT_EQ(decodeToUtf8(50, "\x80\xc0"), "ЂА");      // CYRL
    EXPECT_EQ(decodeToUtf8(66, "\x80\xa1"), "€ก");      // TIS620
}

// Every byte a single-byte set defines encodes back to itself: the decoding
// tables and the encoder agree, and no two bytes share a character.
TEST(Charset, SingleByteSetsRoundTripEveryByte)
{
    struct Set {
        int id;
        const char* name;
    };
    // Id and name must belong to the same set, since the loop decodes by id and encodes by name.
    const std::vector<Set> sets = {
        {2, "ASCII"},      {9, "DOS737"},      {10, "DOS437"},    {11, "DOS850"},
        {12, "DOS865"},    {13, "DOS860"},     {14, "DOS863"},    {15, "DOS775"},
        {16, "DOS858"},    {17, "DOS862"},     {18, "DOS864"},    {19, "NEXT"},
        {21, "ISO8859_1"}, {22, "ISO8859_2"},  {23, "ISO8859_3"}, {34, "ISO8859_4"},
        {35, "ISO8859_5"}, {36, "ISO8859_6"},  {37, "ISO8859_7"}, {38, "ISO8859_8"},
        {39, "ISO8859_9"}, {40, "ISO8859_13"}, {45, "DOS852"},    {46, "DOS857"},
        {47, "DOS861"},    {48, "DOS866"},     {49, "DOS869"},    {50, "CYRL"},
        {51, "WIN1250"},   {52, "WIN1251"},    {53, "WIN1252"},   {54, "WIN1253"},
        {55, "WIN1254"},   {58, "WIN1255"},    {59, "WIN1256"},   {60, "WIN1257"},
        {63, "KOI8R"},     {64, "KOI8U"},      {65, "WIN1258"},   {66, "TIS620"},
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.name);
        EXPECT_EQ(db::bytesPerCharacter(set.id), 1);
        int defined = 0;
        for (int b = 0; b < 256; ++b) {
            const std::string byte(1, static_cast<char>(b));
            const std::string text = decodeToUtf8(set.id, byte);
            // A byte without a character decodes to the replacement character; it has nothing to
            // encode back and is left out of the count.
            if (text == kReplacement)
                continue;
            ++defined;
            // If two bytes decoded to the same character, the encoder could return only one of
            // them, and the other would fail here.
            EXPECT_EQ(encodeFromUtf8(set.name, text), byte) << "byte " << b;
        }
        // Guards against a decoder that gives up on everything, which would skip all bytes and
        // pass. The floor cannot be higher, as ASCII defines only 0x00 to 0x7F.
        EXPECT_GE(defined, 128);
    }
}

TEST(Charset, BytesPerCharacter)
{
    // Pairs of character set id and the expected number of bytes. Ids such as 999 and -4 must give
    // 1 and not fail.
    const std::pair<int, int> cases[] = {
        {0, 1},  {1, 1},  {3, 3},  {4, 4},  {5, 2},  {6, 2}, {44, 2},  {51, 1},
        {56, 2}, {57, 2}, {67, 2}, {68, 2}, {69, 4}, {7, 1}, {999, 1}, {-4, 1},
    };
    for (const auto& [id, bytes] : cases)
        EXPECT_EQ(db::bytesPerCharacter(id), bytes) << "charset " << id;
}

}  // namespace
