#pragma once
// The statement text: editor lines joined for the server, and the scan that
// turns parameter markers into question marks.

#include <string>
#include <string_view>
#include <vector>

namespace db {

// Each line followed by CR LF.
std::string joinLines(const std::vector<std::string>& lines);

// True when the text holds nothing but blanks (and other whitespace/control
// characters <= ' ').
bool isBlank(std::string_view text);

struct ScannedStatement {
    std::string text;        // as sent to the server
    int parameterCount = 0;  // markers replaced by '?'
};

// Copies quoted sections ('...' and "...", a doubled quote staying inside),
// /* */ comments and "--" comments (to the end of their line) untouched;
// outside them ":name" and "?name" (name of letters, digits, '_', '$', bytes
// of non-ASCII UTF-8 letters, or a double-quoted name) become "?". A ':' or
// '?' without a name, Firebird's own positional '?' included, is an error.
// Throws EIBClientError "SQL Parse Error:\r\n\r\n" followed by
// "Parameter name expected", "EOF in string detected" or
// "EOF in comment detected".
ScannedStatement scanStatement(std::string_view text);

}  // namespace db
