#include "RunningStatement.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ClientLibrary.h"
#include "Errors.h"

namespace db {
namespace {

std::mutex registryMutex;
std::vector<RunningStatement*> running;
std::map<isc_db_handle, bool> throughServer;
bool refused = false;
// running.size(), for a reader that must not wait for the mutex.
std::atomic<int> runningCount{0};
std::atomic<std::chrono::microseconds> settle{kCancelSettle};

void cancelPending(const ClientApi& api, isc_db_handle attachment)
{
    ISC_STATUS_ARRAY status{};
    api.cancel_operation(status, &attachment, fb_cancel_disable);
    api.cancel_operation(status, &attachment, fb_cancel_enable);
}

// The client library sends a request and then waits in one of these for
// the answer.
bool waitsForServer(pid_t thread)
{
    const std::string path = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return false;
    char text[32] = {};
    const ssize_t size = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (size <= 0 || text[0] < '0' || text[0] > '9')
        return false;  // "running", or "-1" outside a system call
    switch (std::strtol(text, nullptr, 10)) {
    case SYS_poll:
    case SYS_ppoll:
    case SYS_select:
    case SYS_pselect6:
    case SYS_read:
    case SYS_recvfrom:
    case SYS_recvmsg:
        return true;
    default:
        return false;
    }
}

// A row's fetch is a call of its own, so the thread's id is asked for once:
// a system call per row cost more than the fetch itself.
pid_t currentThread()
{
    thread_local const auto id = static_cast<pid_t>(::syscall(SYS_gettid));
    return id;
}

}  // namespace

RunningStatement::RunningStatement(const ClientApi& api, isc_db_handle attachment)
    : api_(api), attachment_(attachment), thread_(currentThread()),
      started_(std::chrono::steady_clock::now())
{
    const std::lock_guard lock(registryMutex);
    if (refused)
        throw EIBClientError("The statement was not run: the program is closing");
    const auto known = throughServer.find(attachment);
    throughServer_ = known != throughServer.end() && known->second;
    running.push_back(this);
    ++runningCount;
}

// The clearing goes without the mutex: once this call is off the list no
// cancel can be sent for it, and one already sent was sent before, on the
// connection's wire too, since the mutex was held while sending.
RunningStatement::~RunningStatement()
{
    bool cancelled = false;
    {
        const std::lock_guard lock(registryMutex);
        std::erase(running, this);
        --runningCount;
        cancelled = cancelSent_;
    }
    if (cancelled)
        cancelPending(api_, attachment_);
}

bool cancelStatements()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(registryMutex);
    refused = true;
    const bool any = !running.empty();
    for (int attempt = 0; attempt < 1000; ++attempt) {
        bool later = false;
        for (RunningStatement* call : running) {
            if (call->cancelSent_)
                continue;
            if (std::chrono::steady_clock::now() - call->started_ < settle.load()
                || (call->throughServer_ && !waitsForServer(call->thread_))) {
                later = true;
                continue;
            }
            ISC_STATUS_ARRAY status{};
            isc_db_handle attachment = call->attachment_;
            call->api_.cancel_operation(status, &attachment, fb_cancel_raise);
            // Not in the library yet, or on its way out.
            if (status[1] == isc_nothing_to_cancel)
                later = true;
            else
                call->cancelSent_ = true;
        }
        if (!later)
            break;
        lock.unlock();
        std::this_thread::sleep_for(1ms);
        lock.lock();
    }
    return any;
}

void allowStatements()
{
    const std::lock_guard lock(registryMutex);
    refused = false;
}

bool statementRunning() { return runningCount.load() > 0; }

void setCancelSettleForTesting(std::chrono::microseconds value) { settle = value; }

void noteAttachment(isc_db_handle attachment, bool server)
{
    const std::lock_guard lock(registryMutex);
    throughServer[attachment] = server;
}

void forgetAttachment(isc_db_handle attachment)
{
    const std::lock_guard lock(registryMutex);
    throughServer.erase(attachment);
}

}  // namespace db
