/*
 * Passes text through byte for byte in both directions, whatever the character set, and counts one
 * byte per character.
 */
#include "Charset.h"

namespace db {

int bytesPerCharacter(int) { return 1; }

std::string decodeToUtf8(int, std::string_view bytes) { return std::string(bytes); }

std::string encodeFromUtf8(std::string_view, std::string_view utf8) { return std::string(utf8); }

}  // namespace db
