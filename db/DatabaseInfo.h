#pragma once
// What the layer reads about a database right after attaching to it.

#include <string>

#include <ibase.h>

namespace db {

// The database's own SQL dialect (information item 62); 1 when the reply
// does not hold it.
int readDatabaseDialect(isc_db_handle database);

// Whether the attachment's calls go through a server (the client library's
// remote interface is among its implementations) rather than to an engine in
// this process.
bool readThroughServer(isc_db_handle database);

// The database's default character set name, trimmed; "NONE" when it has
// none. Runs in a short read-only transaction of its own.
std::string readDefaultCharacterSet(isc_db_handle database, int dialect);

}  // namespace db
