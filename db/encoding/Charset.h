#pragma once
// Firebird character sets: decoding column bytes to UTF-8 and encoding
// statement text in the connection's code page.

#include <string>
#include <string_view>

namespace db {

// Firebird character-set ids that the layer names.
namespace charset {
inline constexpr int kNone = 0, kOctets = 1, kAscii = 2, kUnicodeFss = 3, kUtf8 = 4,
                     kIso8859_1 = 21, kIso8859_2 = 22, kWin1250 = 51, kWin1252 = 53;
}

// Whether bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The id of the character set Firebird names so (trailing blanks and letter
// case ignored: "win1250 " is WIN1250); -1 for a name it does not have.
int characterSetId(std::string_view name);
// Firebird's name of a character set ("WIN1250"); empty for an unknown id.
std::string_view characterSetName(int charsetId);

// The set a text value is read in: its own, or for text of character set
// NONE, which says nothing of its bytes, the connection's code page.
inline int textCharacterSet(int declaredId, int codePageId)
{
    return declaredId == charset::kNone ? codePageId : declaredId;
}

// Bytes per character of a character set (4 for UTF8, 3 for UNICODE_FSS,
// 1 for single-byte sets, ...); 1 when unknown.
int bytesPerCharacter(int charsetId);

// Decodes bytes stored in the given character set to UTF-8. Sets of bytes
// rather than characters (OCTETS, and NONE where no code page applies) and
// unknown sets: UTF-8 when the bytes are valid UTF-8, else Latin-1. Invalid
// bytes of a known set become U+FFFD; never throws.
std::string decodeToUtf8(int charsetId, std::string_view bytes);
// decodeToUtf8 for bytes the caller gives up: bytes that are their own
// UTF-8 (valid UTF-8 in NONE, OCTETS, UTF8, UNICODE_FSS or an unknown set)
// come back as they are instead of as a copy.
std::string decodeOwnedToUtf8(int charsetId, std::string&& bytes);

// Encodes UTF-8 text into the character set named as Firebird names it
// ("WIN1250", "UTF8", "NONE", ...). NONE, OCTETS, UTF8, UNICODE_FSS and
// unknown names keep the UTF-8 bytes. For the other sets, throws EIBClientError
// naming the first character that the set cannot hold, or the first byte
// that is not valid UTF-8.
std::string encodeFromUtf8(std::string_view charsetName, std::string_view utf8);

}  // namespace db
