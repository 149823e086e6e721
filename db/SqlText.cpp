/*
 * Turns lines into one text with CRLF after each, the last included, and tests text for blankness.
 */
#include "SqlText.h"

#include "Errors.h"

namespace db {

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string out;
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool isBlank(std::string_view text)
{
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 letters, do not compare as negative and
    // pass for blanks.
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

ScannedStatement scanStatement(std::string_view text)
{
    return {std::string(text), 0};
}

}  // namespace db
