#pragma once
// A described result column in plain terms, from the statement's output
// metadata: what the converters need to read its value from the bytes of a
// result message, and where in the message they are.

#include <string>

#include <ibase.h>

#include <firebird/Interface.h>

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
    std::string name, alias, relation;    // whole, as the server names them
    unsigned offset = 0, nullOffset = 0;  // of the value and its NULL indicator

    // What the column is called: its alias, else its name.
    const std::string& title() const { return alias.empty() ? name : alias; }
};

// Column index of metadata. Throws EIBInterBaseError.
ColumnDescription describeColumn(Firebird::IMessageMetadata& metadata, unsigned index);

}  // namespace db
