#pragma once
// Field values as text in the forms that depend on the locale: the decimal
// separator, the short date and the long time format. The locale's formats
// are looked up once per locale, not per value.

#include <QLocale>
#include <QString>

#include "db/base/FieldValue.h"
#include "db/rows/Field.h"

namespace db {
class TIBQuery;
}

namespace ui {

// The text a grid cell shows: "" for NULL, "(MEMO)" or "(BLOB)" for blobs,
// otherwise the same text as pickText gives.
QString cellText(const db::TField& field, const db::FieldValue& value, const QLocale& locale);

// The whole value of a fetched cell as text, blob contents included (read
// through the query, whose transaction must be active; may throw what the
// query throws). "" when row < 0 (no current row) or the value is NULL.
QString pickText(const db::TIBQuery& query, int row, int column, const QLocale& locale);

}  // namespace ui
