#pragma once
// A lock folder for the embedded engine when the engine's own cannot be used.
//
// The engine keeps its lock files in /tmp/firebird, which only root and the
// group firebird may write; any other user's attach fails with "Permission
// denied". Such a user gets a private folder instead, which is safe only
// while the engine opens each database file exclusively (ServerMode Super,
// the default): then a second process is refused the file whatever its lock
// folder. Where processes share files, all of them must use one lock folder,
// and the engine's own is kept.

#include <optional>
#include <string>

namespace app {

// Where the choice looks; lockFolderPlaces() gives the running process's.
struct LockFolderPlaces {
    std::string lockVariable;   // FIREBIRD_LOCK, "" when unset
    std::string engineFolder;   // the engine's own lock folder
    std::string firebirdConf;   // the configuration the client library reads
    std::string runtimeFolder;  // XDG_RUNTIME_DIR, "" when unset
    std::string cacheFolder;    // XDG_CACHE_HOME, else $HOME/.cache, else ""
};

LockFolderPlaces lockFolderPlaces();

// The private lock folder the engine should use, made (mode 0700) when it
// did not exist: lekerdez/firebird-lock in the runtime folder, else in the
// cache folder, each only when it and the folders above it up to the base
// belong to this user and no one else may write them. Nothing when
// FIREBIRD_LOCK is set (it is used as it is), the engine's own folder can be
// used, the engine shares files between processes (or its configuration
// cannot be read), or no private folder can be made safely.
std::optional<std::string> privateLockFolder(const LockFolderPlaces& places);

// Sets FIREBIRD_LOCK to the private lock folder when there is one. The client
// library reads the variable once, at its first use, so call this before the
// library is loaded; it changes the environment, so no other thread may run.
void usePrivateLockFolderIfNeeded();

}  // namespace app
