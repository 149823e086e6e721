/*
 * Answers from the field's type-table entry, whose struct Field.h only declares.
 */
#include "db/rows/Field.h"

#include "db/rows/SqlTypes.h"

namespace db {

FieldType TField::dataType() const { return type_->kind; }

bool TField::isNumeric() const { return type_->alignment == Alignment::Right; }

TypedKeys TField::typedKeys() const { return type_->keys; }

}  // namespace db
