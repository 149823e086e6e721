#pragma once
// Column names longer than an XSQLDA holds. Firebird 4 names run to 63
// characters; XSQLVAR keeps 31 bytes of a name, an alias and a relation. The
// statement's information items carry them whole.

#include <vector>

#include <ibase.h>

#include "db/client/ColumnDescription.h"

namespace db {

struct ClientApi;

// Whether a name read from an XSQLDA fills it, so that it may be cut short.
bool mayBeCut(const ColumnDescription& column);

// Replaces the names, aliases and relations of the prepared statement's
// output columns (columns[i] is column i + 1) by the whole ones, asking the
// statement's information items again from the first column a reply cut
// short by its buffer lacks. Throws EIBInterBaseError when the call fails.
void readWholeNames(const ClientApi& api, isc_stmt_handle* statement,
                    std::vector<ColumnDescription>& columns);

}  // namespace db
