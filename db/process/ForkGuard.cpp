#include "db/process/ForkGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace db {
namespace {

// Held by every attach and detach, and by a fork from its prepare handler to
// the parent's and the child's handlers.
pthread_mutex_t gate = PTHREAD_MUTEX_INITIALIZER;
thread_local int callDepth = 0;
thread_local bool gateTakenForFork = false;

// What the handlers share; the gate keeps two forks, or a fork and a call,
// from using it at once.
char lockFolder[PATH_MAX] = "";
struct EngineFile {
    int fd;
    dev_t device;
    ino_t inode;
};
constexpr int kMaxEngineFiles = 256;
EngineFile childCloses[kMaxEngineFiles];
int childCloseCount = 0;
int childClosed[2] = {-1, -1};

// The engine reads FIREBIRD_LOCK once, at its first use; the folder is
// resolved again each time, since the engine makes it when it is missing.
void rememberLockFolder()
{
    static const std::string given = [] {
        const char* value = std::getenv("FIREBIRD_LOCK");
        return std::string(value != nullptr && *value != '\0' ? value : "/tmp/firebird");
    }();
    char resolved[PATH_MAX];
    const char* folder = ::realpath(given.c_str(), resolved) != nullptr ? resolved : given.c_str();
    std::size_t length = std::strlen(folder);
    while (length > 1 && folder[length - 1] == '/')
        --length;
    if (length + 1 >= sizeof lockFolder)
        length = 0;
    std::memcpy(lockFolder, folder, length);
    lockFolder[length] = '\0';
}

// The handlers below allocate nothing: a fork may come from a thread that
// the allocator's own fork handling is about to stop.
void procPath(char (&out)[48], const char* folder, int fd)
{
    char digits[16];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + fd % 10);
        fd /= 10;
    } while (fd > 0);
    std::size_t at = std::strlen(folder);
    std::memcpy(out, folder, at);
    while (count > 0)
        out[at++] = digits[--count];
    out[at] = '\0';
}

bool inLockFolder(int fd)
{
    if (lockFolder[0] == '\0')
        return false;
    char link[48];
    procPath(link, "/proc/self/fd/", fd);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length <= 0)
        return false;
    target[length] = '\0';
    const std::size_t folderLength = std::strlen(lockFolder);
    return std::strncmp(target, lockFolder, folderLength) == 0 && target[folderLength] == '/';
}

// /proc lists an flock on the descriptor through which it was taken.
bool holdsFlock(int fd)
{
    char path[48];
    procPath(path, "/proc/self/fdinfo/", fd);
    const int info = ::open(path, O_RDONLY | O_CLOEXEC);
    if (info < 0)
        return false;
    char text[4096];
    std::size_t size = 0;
    ssize_t got = 0;
    while (size < sizeof text - 1
           && (got = ::read(info, text + size, sizeof text - 1 - size)) != 0) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    ::close(info);
    text[size] = '\0';
    return std::strstr(text, " FLOCK ") != nullptr;
}

bool isEngineFile(int fd)
{
    if (inLockFolder(fd))
        return true;
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && holdsFlock(fd);
}

template <class Visit>
void forEachEngineFile(Visit visit)
{
    const int folder = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return;
    alignas(dirent64) char entries[4096];
    ssize_t size = 0;
    while ((size = ::getdents64(folder, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < size;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
                continue;
            int fd = 0;
            for (const char* digit = entry->d_name; *digit != '\0'; ++digit)
                fd = fd * 10 + (*digit - '0');
            if (fd != folder && isEngineFile(fd))
                visit(fd);
        }
    }
    ::close(folder);
}

void markCloseOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0 && (flags & FD_CLOEXEC) == 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

void takeGateForFork()
{
    // The thread in the middle of an attach already holds it.
    if (callDepth == 0) {
        ::pthread_mutex_lock(&gate);
        gateTakenForFork = true;
    }
}

void releaseGateAfterFork()
{
    if (gateTakenForFork) {
        gateTakenForFork = false;
        ::pthread_mutex_unlock(&gate);
    }
}

void beforeFork()
{
    takeGateForFork();
    childCloseCount = 0;
    forEachEngineFile([](int fd) {
        markCloseOnExec(fd);
        struct stat status {};
        if (childCloseCount < kMaxEngineFiles && ::fstat(fd, &status) == 0)
            childCloses[childCloseCount++] = {fd, status.st_dev, status.st_ino};
    });
    if (::pipe2(childClosed, O_CLOEXEC) != 0)
        childClosed[0] = childClosed[1] = -1;
}

// Only once the child has let go of the engine's files may an attach or a
// detach run again: the end of the pipe's writing side says so (also when
// the fork failed and there is no child).
void afterForkInParent()
{
    if (childClosed[1] >= 0) {
        ::close(childClosed[1]);
        char byte = 0;
        while (::read(childClosed[0], &byte, 1) < 0 && errno == EINTR) {}
        ::close(childClosed[0]);
        childClosed[0] = childClosed[1] = -1;
    }
    releaseGateAfterFork();
}

// Async-signal-safe calls only.
void afterForkInChild()
{
    for (int i = 0; i < childCloseCount; ++i) {
        const EngineFile& file = childCloses[i];
        struct stat status {};
        if (::fstat(file.fd, &status) == 0 && status.st_dev == file.device
            && status.st_ino == file.inode)
            ::close(file.fd);
    }
    if (childClosed[1] >= 0) {
        ::close(childClosed[0]);
        ::close(childClosed[1]);
        childClosed[0] = childClosed[1] = -1;
    }
    releaseGateAfterFork();
}

}  // namespace

EngineFileCall::EngineFileCall()
{
    static const int installed = ::pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
    static_cast<void>(installed);
    if (callDepth++ == 0) {
        ::pthread_mutex_lock(&gate);
        rememberLockFolder();
    }
}

EngineFileCall::~EngineFileCall()
{
    if (--callDepth == 0) {
        forEachEngineFile(markCloseOnExec);
        ::pthread_mutex_unlock(&gate);
    }
}

}  // namespace db
