// The statement text as the server receives it: lines joined with CR LF,
// parameter markers turned into '?', and the three parse errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/base/Errors.h"
#include "db/encoding/SqlText.h"

namespace {

using db::scanStatement;

// The heading, then an empty line, then the detail. Its definition has to stay above the three
// texts built from it, because namespace-scope strings in one source file are initialized in order
// of definition.
const std::string kParseError = "SQL Parse Error:\r\n\r\n";
const std::string kNoName = kParseError + "Parameter name expected";
const std::string kEofString = kParseError + "EOF in string detected";
const std::string kEofComment = kParseError + "EOF in comment detected";

// One row of the table. The error field doubles as the switch: empty means the scan must succeed
// and output and parameters are compared, non-empty means it must throw and only the message is
// compared.
struct ScanCase {
    const char* why;
    std::string input;
    std::string output;  // what the server gets, when the scan accepts
    int parameters;
    // Compared for equality, so the heading and its line breaks count too.
    std::string error;  // the whole error text, when it fails
};

// Leaves error empty, which is what makes CasesTable expect success.
ScanCase accepts(const char* why, std::string input, std::string output, int parameters)
{
    return {why, std::move(input), std::move(output), parameters, {}};
}

// The empty output and zero count are placeholders that are not compared. The error passed in must
// not be empty, or the row would be run as an accepting one.
ScanCase fails(const char* why, std::string input, std::string error)
{
    return {why, std::move(input), {}, 0, std::move(error)};
}

const std::vector<ScanCase>& scanCases()
{
    static const std::vector<ScanCase> cases = {
        accepts("no markers", "select * from t", "select * from t", 0),
        accepts("empty text", "", "", 0),
        accepts("colon marker", "select * from t where id = :id", "select * from t where id = ?",
                1),
        accepts("question-mark marker", "where id = ?id", "where id = ?", 1),
        accepts("several markers, all name characters", "values (:a, :b_2, :$x, ?Z9)",
                "values (?, ?, ?, ?)", 4),
        accepts("marker right before punctuation", "(:a):b;", "(?)?;", 2),
        accepts("name ends at a dot", ":a.b", "?.b", 1),
        accepts("name ends at a blank", ":a b", "? b", 1),
        accepts("name starting with a digit", "?1", "?", 1),
        accepts("double-quoted name", "x = :\"a b\" and y", "x = ? and y", 1),
        accepts("double-quoted name with a doubled quote", ":\"a\"\"b\"", "?", 1),
        accepts("name in non-ASCII letters", "where név = :név", "where név = ?", 1),
        accepts("colon inside a string", "where t = '10:30' and d = :d",
                "where t = '10:30' and d = ?", 1),
        accepts("question mark inside a string", "where q = 'why?' ", "where q = 'why?' ", 0),
        accepts("doubled quote stays inside the string", "'it''s :x' || :y", "'it''s :x' || ?", 1),
        accepts("empty string", "'' = :a", "'' = ?", 1),
        accepts("double-quoted identifier", "select \"a:b\", \"c\"\"?d\" from t",
                "select \"a:b\", \"c\"\"?d\" from t", 0),
        accepts("single quote inside double quotes", "\"it's\" = :x", "\"it's\" = ?", 1),
        accepts("block comment", "/* :x ? 'open */ :y", "/* :x ? 'open */ ?", 1),
        accepts("empty block comment", "/**/:y", "/**/?", 1),
        accepts("comment markers inside a string", "'/* --' = :x", "'/* --' = ?", 1),
        accepts("line comment to its line end", "-- :x? it's\r\nwhere a = :a",
                "-- :x? it's\r\nwhere a = ?", 1),
        accepts("line comment at the end of the text", "select 1 -- it's", "select 1 -- it's", 0),
        accepts("slash and star apart are no comment", "a/b*c - -d", "a/b*c - -d", 0),
        accepts("case, semicolon, comments and line breaks as typed",
                "SeLeCt 1 -- note\r\nFROM rdb$database;\r\n",
                "SeLeCt 1 -- note\r\nFROM rdb$database;\r\n", 0),
        fails("colon and a blank", "where id = : id", kNoName),
        fails("question mark at the end", "where id = ?", kNoName),
        fails("question mark and a blank", "where id = ? and", kNoName),
        fails("double colon", "select x::int from t", kNoName),
        fails("empty quoted name", ":\"\" = 1", kNoName),
        fails("marker followed by a string", ":'a'", kNoName),
        fails("unterminated string", "where a = 'abc", kEofString),
        fails("string ending in a doubled quote", "'it''", kEofString),
        fails("unterminated double-quoted name", "select \"abc", kEofString),
        fails("unterminated quoted parameter name", "where a = :\"abc", kEofString),
        fails("first fault decides: nameless marker before an open string", ": 'abc", kNoName),
        fails("unterminated comment", "select 1 /* abc", kEofComment),
        fails("comment end before its start", "select 1 /*/", kEofComment),
    };
    return cases;
}

TEST(ScanStatement, CasesTable)
{
    for (const ScanCase& c : scanCases()) {
        // Puts the row's label into each failure reported in this pass, since all rows share the
        // same assertions.
        SCOPED_TRACE(c.why);
        if (c.error.empty()) {
            const db::ScannedStatement s = scanStatement(c.input);
            EXPECT_EQ(s.text, c.output);
            EXPECT_EQ(s.parameterCount, c.parameters);
            continue;
        }
        try {
            scanStatement(c.input);
            // Records the failure without leaving the test, so the remaining rows still run. An
            // exception of another type is not caught below and would end the loop.
            ADD_FAILURE() << "accepted: " << c.input;
        } catch (const db::EIBClientError& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
}

// Each 41-byte line holds three marker-like places, but only :a counts: the one in the string and
// the one in the comment stay. Replacing :a with ? saves one byte, so 820,000 bytes go in and
// 800,000 must come out, with 20,000 parameters.
TEST(ScanStatement, LargeTextKeepsEveryByte)
{
    std::string input;
    std::string expected;
    for (int i = 0; i < 20000; ++i) {
        input += "select ':x' from t where a = :a /* ? */\r\n";
        expected += "select ':x' from t where a = ? /* ? */\r\n";
    }
    const db::ScannedStatement s = scanStatement(input);
    EXPECT_EQ(s.parameterCount, 20000);
    EXPECT_EQ(s.text, expected);
}

// CR LF ends each line rather than separating lines, so no lines give an empty text while one
// empty line gives a bare CR LF.
TEST(JoinLines, EachLineFollowedByCrLf)
{
    EXPECT_EQ(db::joinLines({}), "");
    EXPECT_EQ(db::joinLines({""}), "\r\n");
    EXPECT_EQ(db::joinLines({"select 1", "", "  from t;"}), "select 1\r\n\r\n  from t;\r\n");
}

// The test goes by byte value: everything up to 0x20 is blank, control characters included, and so
// is a text with no bytes at all.
TEST(IsBlank, OnlyCharactersUpToSpace)
{
    EXPECT_TRUE(db::isBlank(""));
    EXPECT_TRUE(db::isBlank(" \t\r\n\x01\x1f"));
    EXPECT_TRUE(db::isBlank(db::joinLines({"", "   ", "\t"})));
    EXPECT_FALSE(db::isBlank("  x  "));
    EXPECT_FALSE(db::isBlank("\x7f"));
    // Both bytes are above 0x7f and would be negative in a signed char, so a plain signed
    // comparison with the space would wrongly take them for blanks.
    EXPECT_FALSE(db::isBlank("\xc2\xa0"));  // a no-break space is not blank
}

}  // namespace
