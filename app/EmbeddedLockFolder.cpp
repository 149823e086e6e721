#include "EmbeddedLockFolder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FirebirdConf.h"

namespace app {

namespace {

// Compiled into Debian's client library; FIREBIRD_LOCK is the only way to
// move it.
constexpr const char* kEngineLockFolder = "/tmp/firebird";

std::string environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

bool canWriteIn(const std::string& folder)
{
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// The engine makes its folder when it is missing, so a missing one is
// usable where its parent may be written.
bool engineFolderUsable(const std::string& folder)
{
    struct stat status {};
    if (::stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) && canWriteIn(folder);
    return errno == ENOENT && canWriteIn(std::filesystem::path(folder).parent_path());
}

bool isOwnFolder(const struct stat& status)
{
    return S_ISDIR(status.st_mode) && status.st_uid == ::geteuid();
}

// A folder of this user, itself and not a link to one, that no one else may
// write: nobody can swap what is made in it.
bool isSafeBase(const std::string& folder)
{
    struct stat status {};
    return ::lstat(folder.c_str(), &status) == 0 && isOwnFolder(status)
           && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// folder made with mode 0700, or made private when it is already there and
// this user's. Its parent is a safe base, so what is checked here is what
// the mode is set on.
bool makePrivateFolder(const std::string& folder)
{
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0 || !isOwnFolder(status))
        return false;
    return (status.st_mode & 07777) == 0700 || ::chmod(folder.c_str(), 0700) == 0;
}

std::optional<std::string> lockFolderIn(const std::string& base, bool makeBase)
{
    if (base.empty() || base.front() != '/')
        return std::nullopt;
    if (makeBase && ::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST)
        return std::nullopt;
    const std::string program = base + "/lekerdez";
    const std::string lock = program + "/firebird-lock";
    if (!isSafeBase(base) || !makePrivateFolder(program) || !makePrivateFolder(lock))
        return std::nullopt;
    return lock;
}

}  // namespace

LockFolderPlaces lockFolderPlaces()
{
    LockFolderPlaces places;
    places.lockVariable = environmentValue("FIREBIRD_LOCK");
    places.engineFolder = kEngineLockFolder;
    places.firebirdConf = firebirdConfPath();
    places.runtimeFolder = environmentValue("XDG_RUNTIME_DIR");
    places.cacheFolder = environmentValue("XDG_CACHE_HOME");
    // Relative values are to be ignored, as the XDG rules say.
    if (places.cacheFolder.empty() || places.cacheFolder.front() != '/') {
        const std::string home = environmentValue("HOME");
        places.cacheFolder = home.empty() ? std::string() : home + "/.cache";
    }
    return places;
}

std::optional<std::string> privateLockFolder(const LockFolderPlaces& places)
{
    if (!places.lockVariable.empty() || engineFolderUsable(places.engineFolder))
        return std::nullopt;
    if (fileSharing(places.firebirdConf) != FileSharing::Exclusive)
        return std::nullopt;
    // The runtime folder is made by the login and only used when present;
    // the cache folder is the user's to make.
    if (std::optional<std::string> folder = lockFolderIn(places.runtimeFolder, false))
        return folder;
    return lockFolderIn(places.cacheFolder, true);
}

void usePrivateLockFolderIfNeeded()
{
    if (const std::optional<std::string> folder = privateLockFolder(lockFolderPlaces()))
        ::setenv("FIREBIRD_LOCK", folder->c_str(), 1);
}

}  // namespace app
