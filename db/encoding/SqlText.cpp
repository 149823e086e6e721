#include "db/encoding/SqlText.h"

#include <algorithm>

#include "db/base/Errors.h"

namespace db {

namespace {

[[noreturn]] void parseError(const char* cause)
{
    throw EIBClientError(std::string("SQL Parse Error:\r\n\r\n") + cause);
}

// Bytes of a multi-byte UTF-8 character count as letters, so names in any
// script are taken whole.
bool isNameChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
           || u == '$' || u >= 0x80;
}

// The end of a section opened by the quote at `open`: just past its closing
// quote, a doubled quote staying inside.
std::size_t quotedEnd(std::string_view text, std::size_t open)
{
    const char quote = text[open];
    std::size_t i = open + 1;
    for (;;) {
        i = text.find(quote, i);
        if (i == std::string_view::npos)
            parseError("EOF in string detected");
        if (i + 1 < text.size() && text[i + 1] == quote)
            i += 2;
        else
            return i + 1;
    }
}

std::size_t blockCommentEnd(std::string_view text, std::size_t open)
{
    const std::size_t close = text.find("*/", open + 2);
    if (close == std::string_view::npos)
        parseError("EOF in comment detected");
    return close + 2;
}

// A "--" comment runs to the end of its line; it is copied as typed, so an
// apostrophe or a colon in it neither opens a string nor makes a marker.
std::size_t lineCommentEnd(std::string_view text, std::size_t open)
{
    const std::size_t newline = text.find('\n', open + 2);
    return newline == std::string_view::npos ? text.size() : newline + 1;
}

// The end of the name that follows the marker at `marker`.
std::size_t markerEnd(std::string_view text, std::size_t marker)
{
    const std::size_t start = marker + 1;
    if (start < text.size() && text[start] == '"') {
        const std::size_t end = quotedEnd(text, start);
        if (end == start + 2)
            parseError("Parameter name expected");
        return end;
    }
    std::size_t end = start;
    while (end < text.size() && isNameChar(text[end]))
        ++end;
    if (end == start)
        parseError("Parameter name expected");
    return end;
}

// Where the section starting at `pos` ends when it is copied untouched, or
// `pos` itself when no such section starts there.
std::size_t untouchedEnd(std::string_view text, std::size_t pos)
{
    const char c = text[pos];
    const char next = pos + 1 < text.size() ? text[pos + 1] : '\0';
    if (c == '\'' || c == '"')
        return quotedEnd(text, pos);
    if (c == '/' && next == '*')
        return blockCommentEnd(text, pos);
    if (c == '-' && next == '-')
        return lineCommentEnd(text, pos);
    return pos;
}

}  // namespace

std::string joinLines(const std::vector<std::string>& lines)
{
    std::size_t size = 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    for (const auto& line : lines) {
        out += line;
        out += "\r\n";
    }
    return out;
}

bool isBlank(std::string_view text)
{
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    return true;
}

ScannedStatement scanStatement(std::string_view text)
{
    ScannedStatement result;
    result.text.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char c = text[pos];
        if (c == ':' || c == '?') {
            pos = markerEnd(text, pos);
            result.text += '?';
            ++result.parameterCount;
            continue;
        }
        std::size_t end = untouchedEnd(text, pos);
        if (end == pos)
            end = std::min(text.find_first_of(":?'\"/-", pos + 1), text.size());
        result.text.append(text.substr(pos, end - pos));
        pos = end;
    }
    return result;
}

}  // namespace db
