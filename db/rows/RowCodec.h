#pragma once
// RowCodec: packs the values of one fetched row compactly into the row cache
// and reads them back as FieldValues. One converter per column, chosen when
// the statement is described.
//
// A packed row is a NULL bitmap (one bit per column) followed by the values
// of the non-NULL columns in column order: numbers, dates and blob ids at
// their storage width, text at its real length behind a 1- or 3-byte length,
// CHAR without its trailing blanks (padded again when read).

#include <cstddef>
#include <span>
#include <vector>

#include "db/base/FieldValue.h"
#include "db/client/ColumnDescription.h"
#include "db/rows/Field.h"

namespace db {

class RowCache;

class RowCodec {
public:
    struct Column;

    RowCodec();
    // fields[i] shows result column varIndex[i], described by
    // columns[varIndex[i]] (array columns have no field); text of character
    // set NONE is read in codePageId.
    RowCodec(const std::vector<ColumnDescription>& columns, const std::vector<TField>& fields,
             const std::vector<int>& varIndex, int codePageId);
    ~RowCodec();
    RowCodec(RowCodec&&) noexcept;
    RowCodec& operator=(RowCodec&&) noexcept;

    // Appends the row in message, a result message laid out as the columns
    // say, to cache.
    void appendRow(const std::byte* message, RowCache& cache);
    // The value of field column in a packed row.
    FieldValue value(std::span<const std::byte> row, int column) const;

private:
    // Packs the row in message at row; returns its size.
    std::size_t pack(const std::byte* message, std::byte* row) const;

    std::vector<Column> columns_;
    std::size_t bitmapBytes_ = 0;
    std::size_t maximum_ = 0;         // the most bytes a packed row can take
    std::vector<std::byte> scratch_;  // for rows too wide to pack in place
};

}  // namespace db
