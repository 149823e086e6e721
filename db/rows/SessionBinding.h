#pragma once
// Firebird 4 added types (INT128 and the NUMERICs of 19 to 38 digits,
// DECFLOAT, the WITH TIME ZONE times) that an older client library cannot
// take in: it fails the whole statement with "Data type unknown". A server
// of Firebird 4 or later can be asked, per session, to send such a type as
// its text instead, which keeps every digit and the zone's name.

#include <string>
#include <vector>

#include <ibase.h>

namespace db {

// The SET BIND statements a session needs: none for a database of a server
// before Firebird 4 (odsMajor below 13), none for a type that the client
// library of clientMajor hands over and this build reads.
std::vector<std::string> typeBindings(int odsMajor, int clientMajor);

// The loaded client library's Firebird major version (3, 4, ...).
int clientLibraryMajorVersion();

// Sends typeBindings for the loaded client library to the attachment, outside
// any transaction. Throws EIBInterBaseError when the server refuses one.
void bindTypesForClient(isc_db_handle database, int odsMajor, int dialect);

}  // namespace db
