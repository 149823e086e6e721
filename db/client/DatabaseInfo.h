#pragma once
// What the layer reads about a database right after attaching to it.

#include <string>

#include <ibase.h>

#include "db/client/Attachment.h"

namespace db {

struct DatabaseFacts {
    int dialect = 1;   // the database's own SQL dialect; 1 when the reply lacks it
    int odsMajor = 0;  // its on-disk structure: 12 from Firebird 3, 13 from 4 on
};

// Both facts in one information request (items 62 and 32).
DatabaseFacts readDatabaseFacts(isc_db_handle database);
int readDatabaseDialect(isc_db_handle database);

// Whether the attachment's calls go through a server (the client library's
// remote interface is among its implementations) rather than to an engine in
// this process.
bool readThroughServer(isc_db_handle database);

// The database's default character set name, trimmed; "NONE" when it has
// none. Runs in a short read-only transaction of its own.
std::string readDefaultCharacterSet(const Attachment& database, int dialect);

}  // namespace db
