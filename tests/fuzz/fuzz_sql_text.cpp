// libFuzzer target for the statement scanner. On every input the scan must
// either fail with one of its three parse errors, or return the input with
// each parameter marker (':' or '?' and its name) replaced by one '?', and
// count exactly the markers it replaced. The check below rebuilds that
// correspondence from the two texts alone, without the scanner's notion of
// quotes and comments, so a scanner fault cannot hide in a shared mistake.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "db/base/Errors.h"
#include "db/encoding/SqlText.h"

namespace {

bool isNameChar(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
           || c == '$' || c >= 0x80;
}

// End of the marker starting at `at` (':' or '?' and its name), or npos when
// no name follows: a maximal run of name characters, or a non-empty name in
// double quotes with doubled quotes inside.
std::size_t markerEnd(std::string_view s, std::size_t at)
{
    std::size_t k = at + 1;
    if (k < s.size() && s[k] == '"') {
        for (std::size_t q = k + 1; q < s.size(); ++q) {
            if (s[q] != '"')
                continue;
            if (q + 1 < s.size() && s[q + 1] == '"') {
                ++q;
                continue;
            }
            return q > k + 1 ? q + 1 : std::string_view::npos;
        }
        return std::string_view::npos;
    }
    while (k < s.size() && isNameChar(static_cast<unsigned char>(s[k])))
        ++k;
    return k > at + 1 ? k : std::string_view::npos;
}

struct Alignment {
    std::size_t i, j;  // next byte of the input and of the output
    int count;         // markers replaced so far
    bool operator==(const Alignment&) const = default;
};

struct AlignmentHash {
    std::size_t operator()(const Alignment& a) const
    {
        return std::hash<std::size_t>()(a.i * 1000003u ^ a.j * 8191u ^ std::size_t(a.count));
    }
};

// Whether `out` is `in` with exactly `markers` markers each replaced by '?'.
// A '?' in both texts may be a kept character or a replaced marker, so this
// searches the alignments; only states with two ways on are remembered,
// since only those can be reached twice.
bool isInputWithMarkersReplaced(std::string_view in, std::string_view out, int markers)
{
    std::vector<Alignment> pending{{0, 0, 0}};
    std::unordered_set<Alignment, AlignmentHash> seen;
    while (!pending.empty()) {
        const Alignment a = pending.back();
        pending.pop_back();
        if (a.i == in.size() || a.j == out.size()) {
            if (a.i == in.size() && a.j == out.size() && a.count == markers)
                return true;
            continue;
        }
        const bool kept = in[a.i] == out[a.j];
        const std::size_t end = (in[a.i] == ':' || in[a.i] == '?') && out[a.j] == '?'
                                    ? markerEnd(in, a.i)
                                    : std::string_view::npos;
        const bool replaced = end != std::string_view::npos && a.count < markers;
        if (kept && replaced && !seen.insert(a).second)
            continue;
        if (kept)
            pending.push_back({a.i + 1, a.j + 1, a.count});
        if (replaced)
            pending.push_back({end, a.j + 1, a.count + 1});
    }
    return false;
}

bool isParseError(const std::string& text)
{
    const std::string prefix = "SQL Parse Error:\r\n\r\n";
    return text == prefix + "Parameter name expected" || text == prefix + "EOF in string detected"
           || text == prefix + "EOF in comment detected";
}

[[noreturn]] void violation(const char* what, std::string_view input)
{
    std::fprintf(stderr, "fuzz_sql_text: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    db::ScannedStatement scanned;
    try {
        scanned = db::scanStatement(input);
    } catch (const db::EIBClientError& e) {
        if (!isParseError(e.what()))
            violation("rejected with an unexpected message", input);
        return 0;
    }
    if (!isInputWithMarkersReplaced(input, scanned.text, scanned.parameterCount))
        violation("output is not the input with its markers replaced", input);
    return 0;
}
