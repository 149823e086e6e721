#pragma once
// isql-fb as an independent witness: it sets up test databases and checks
// what the layer under test left in them, through its own connection.

#include <cstddef>
#include <string>

namespace testsupport {

// Credentials for isql-fb, and which isql-fb: a server's values are read
// by the isql-fb of that server's own Firebird. The embedded engine ignores
// the password; a server needs it.
struct Login {
    std::string user = "SYSDBA";
    std::string password;
    std::string program = "isql-fb";
};

// Runs sql (statements ending in ";") through `isql-fb -q -bail` (the
// login's program) on the
// database, in its own connection, and returns what isql printed. charset,
// when given, becomes the connection's character set (-ch). Throws
// std::runtime_error with isql's output when a statement fails.
std::string isql(const std::string& database, const std::string& sql, const Login& login = {},
                 const std::string& charset = {});

// The major version of the Firebird whose isql-fb program is (3, 4, ...), as
// `isql-fb -z` reports it: for "isql-fb", the installed Firebird, whose
// engine the embedded tests open. Throws std::runtime_error when it says
// no version.
int firebirdMajor(const std::string& program = "isql-fb");

// The longest name Firebird major version major allows: what a CHAR column
// of the system tables holds, padded.
inline std::size_t identifierLength(int major) { return major >= 4 ? 63 : 31; }

// Creates a database (a file path for the embedded engine, or
// host/port:path for a server) in SQL dialect 1 or 3 with the given default
// character set. Throws std::runtime_error when isql-fb fails.
void createDatabase(const std::string& name, int dialect, const std::string& charset,
                    const Login& login = {});

}  // namespace testsupport
