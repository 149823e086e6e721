#pragma once
// What the Firebird configuration says about sharing database files between
// processes, read before the client library is loaded.

#include <string>

namespace app {

// How the engine that the client library starts opens a database file.
enum class FileSharing {
    Exclusive,  // Super: one process opens a file, every other one is refused
    Shared,     // SuperClassic or Classic: processes share a file through
                // the lock folder, so all of them must use the same one
    Unknown     // the configuration could not be read or understood
};

// The firebird.conf that the client library reads: $FIREBIRD/firebird.conf
// when FIREBIRD is set, else the one of the installed Firebird.
std::string firebirdConfPath();

// The ServerMode of the configuration file at path (its last setting counts,
// the files it includes read where they are included; none, or no file at
// all, is the engine's default, Super). Unknown when a file cannot be read,
// an included one is missing, or an include names a pattern.
FileSharing fileSharing(const std::string& path);

}  // namespace app
