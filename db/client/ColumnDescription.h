#pragma once
// A described result column in plain terms. An XSQLDA variable and a field of
// the object API's message metadata describe a column the same way and lay
// its value out in the same bytes, so the converters read a value from a
// pointer to those bytes and this description alone.

#include <string>

#include <ibase.h>

namespace db {

struct ColumnDescription {
    int type = 0;  // the SQL_* code, without the nullable bit
    int subtype = 0;
    int scale = 0;
    int length = 0;     // bytes of the value; a VARCHAR's 2-byte length not counted
    int charsetId = 0;  // text and text blobs; 0 otherwise
    // The set its text is read in: charsetId, or for NONE the connection's
    // code page (set when the row codec is made).
    int textCharsetId = 0;
    bool nullable = false;
    std::string name, alias, relation;
    unsigned offset = 0, nullOffset = 0;  // in a message; 0 for an XSQLDA variable

    // What the column is called: its alias, else its name.
    const std::string& title() const { return alias.empty() ? name : alias; }
};

ColumnDescription describeVariable(const XSQLVAR& var);

}  // namespace db
