// Forks while the embedded engine attaches and holds its files. Qt's start
// has libdbus fork a child (to run dbus-launch) when there is no session bus,
// while the window attaches on a worker thread: a child forked between the
// engine's two opens of the database file kept the first one's flock, and
// the attach was refused with "Database already opened with engine
// instance, incompatible with current". And the engine's files stayed open
// across exec in every child the program started.

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Components.h"
#include "ScratchDatabase.h"
#include "db/base/Errors.h"

namespace {

using testsupport::Components;
using testsupport::ScratchDatabase;

std::string resolved(const std::string& path)
{
    std::error_code error;
    const auto canonical = std::filesystem::canonical(path, error);
    return error ? path : canonical.string();
}

// The files of the database and of the engine's lock folder that process
// pid holds open. Throws when its descriptors cannot be read: an empty list
// must mean that it holds none.
std::vector<std::string> engineFilesHeldBy(pid_t pid, const std::string& database)
{
    const char* lock = std::getenv("FIREBIRD_LOCK");
    const std::string lockFolder =
        resolved(lock != nullptr && *lock != '\0' ? lock : "/tmp/firebird") + "/";
    const std::string file = resolved(database);
    std::vector<std::string> held;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code gone;  // a descriptor closed meanwhile
        const std::string target = std::filesystem::read_symlink(entry.path(), gone).string();
        if (!gone && (target == file || target.rfind(lockFolder, 0) == 0))
            held.push_back(target);
    }
    return held;
}

// A child that stays until killed, as a slow child of libdbus or any helper
// the program might start does.
class Child {
public:
    explicit Child(pid_t pid) : pid_(pid) {}
    ~Child()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    pid_t pid() const { return pid_; }

private:
    pid_t pid_;
};

pid_t forkSleeper()
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::pause();
        ::_exit(0);
    }
    return pid;
}

// posix_spawn runs no fork handlers: only close-on-exec keeps the files out.
pid_t spawnSleeper()
{
    char program[] = "/bin/sleep";
    char seconds[] = "30";
    char* const argv[] = {program, seconds, nullptr};
    pid_t pid = -1;
    return ::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

TEST(ForkWhileAttached, ChildrenHoldNoneOfTheEngineFiles)
{
    ScratchDatabase d(1, "NONE");
    Components c(d.path());
    c.database.open();
    // The check below can only fail if the test process itself holds them.
    ASSERT_FALSE(engineFilesHeldBy(::getpid(), d.path()).empty());

    const Child forked(forkSleeper());
    const Child spawned(spawnSleeper());

    ASSERT_GT(forked.pid(), 0);
    ASSERT_GT(spawned.pid(), 0);
    EXPECT_EQ(engineFilesHeldBy(forked.pid(), d.path()), std::vector<std::string>{})
        << "a forked child";
    EXPECT_EQ(engineFilesHeldBy(spawned.pid(), d.path()), std::vector<std::string>{})
        << "a spawned child";
}

// Children that take their time, forked again and again on another thread:
// before, nearly every attach after the first met a child that still held
// the database file's lock from the attach before, or from its own first open.
TEST(ForkDuringAttach, NoAttachIsRefusedWhileAnotherThreadForks)
{
    ScratchDatabase d(1, "NONE");
    std::atomic<bool> stop{false};
    std::atomic<int> forks{0};
    std::thread forker([&] {
        while (!stop) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::usleep(20000);
                ::_exit(0);
            }
            if (child > 0) {
                ::waitpid(child, nullptr, 0);
                ++forks;
            }
        }
    });
    int refused = 0;
    std::string firstRefusal;
    for (int i = 0; i < 60; ++i) {
        Components c(d.path());
        try {
            c.database.open();
            c.database.close();
        } catch (const db::EDatabaseError& e) {
            if (refused++ == 0)
                firstRefusal = e.what();
        }
    }
    stop = true;
    forker.join();

    EXPECT_EQ(refused, 0) << firstRefusal;
    EXPECT_GT(forks, 10);
}

}  // namespace
