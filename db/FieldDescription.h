#pragma once
// How a described result column becomes a TField.

#include <optional>

#include <ibase.h>

#include "Field.h"

namespace db {

// The field for a described column, named by its alias, else its name. No
// field (nullopt) for an array column, which the layer does not show.
std::optional<TField> describeField(const XSQLVAR& var);

}  // namespace db
