#pragma once
// Forks and the embedded engine's files.
//
// During an attach the engine opens the database file, takes an flock on it,
// closes it and opens it once more (to write through, with O_DSYNC), then
// takes the flock again. A child forked in between still holds the first
// open file and with it the first flock, so the second one is refused: "I/O
// error during "lock" operation ... Database already opened with engine
// instance, incompatible with current". libdbus forks such a child (to run
// dbus-launch) from Qt's D-Bus thread when a start finds no session bus,
// while the window attaches on a worker thread. The engine also leaves its
// files open across exec: it sets their close-on-exec flag by passing
// O_CLOEXEC to F_SETFD, which clears the flag.
//
// So every attach and detach runs inside an EngineFileCall (the client
// library's table wraps them), and fork handlers keep fork() away from the
// engine's files: a fork waits until no attach or detach is in progress; the
// child closes the engine's files before anything else, and the parent goes
// on only once the child has closed them. posix_spawn, vfork and a bare clone
// run no fork handlers; their children exec at once and lose the files there,
// since the layer marks them close-on-exec after each attach.

namespace db {

// The engine's files are the descriptors of files in its lock folder
// ($FIREBIRD_LOCK, else /tmp/firebird) and those of regular files on which
// they hold an flock (the engine locks every database file it opens).

// Held around a client-library call that may open or close the engine's
// files. While one is held, fork() in any other thread waits; fork() in the
// holding thread goes ahead. When the outermost one ends, the engine's files
// are marked close-on-exec. Installs the fork handlers on first use. Calls
// nest on one thread; not for use across threads.
class EngineFileCall {
public:
    EngineFileCall();
    ~EngineFileCall();
    EngineFileCall(const EngineFileCall&) = delete;
    EngineFileCall& operator=(const EngineFileCall&) = delete;
};

}  // namespace db
