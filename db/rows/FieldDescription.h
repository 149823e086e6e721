#pragma once
// How a described result column becomes a TField.

#include <optional>

#include "db/client/ColumnDescription.h"
#include "db/rows/Field.h"

namespace db {

// The field for a described column, named by its alias, else its name. No
// field (nullopt) for an array column, which the layer does not show.
// Throws EIBClientError naming the column and the type's code for a type
// the layer does not know.
std::optional<TField> describeField(const ColumnDescription& column);

}  // namespace db
