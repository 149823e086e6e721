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
// Set under the mutex; read without it by every call of a block.
std::atomic<bool> refused{false};
// The innermost mark of this thread, for the calls made under it.
thread_local RunningStatement* threadMark = nullptr;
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

[[noreturn]] void refuse()
{
    throw EIBClientError("The statement was not run: the program is closing");
}

}  // namespace

RunningStatement::RunningStatement(const ClientApi& api, isc_db_handle attachment)
    : api_(api), attachment_(attachment), thread_(currentThread()),
      started_(std::chrono::steady_clock::now()), outer_(threadMark)
{
    const std::lock_guard lock(registryMutex);
    if (refused)
        refuse();
    const auto known = throughServer.find(attachment);
    throughServer_ = known != throughServer.end() && known->second;
    running.push_back(this);
    ++runningCount;
    threadMark = this;
}

// The clearing goes without the mutex: once this call is off the list no
// cancel can be sent for it, and one already sent was sent before, on the
// connection's wire too, since the mutex was held while sending.
RunningStatement::~RunningStatement()
{
    threadMark = outer_;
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

StatementCall::StatementCall(const ClientApi& api, isc_db_handle attachment)
{
    RunningStatement* mark = threadMark;
    if (mark != nullptr && mark->attachment_ == attachment) {
        if (refused.load(std::memory_order_relaxed))
            refuse();
        mark_ = mark;
    } else {
        mark_ = &own_.emplace(api, attachment);
    }
    mark_->calls_.fetch_add(1, std::memory_order_release);
}

StatementCall::~StatementCall() { mark_->calls_.fetch_add(1, std::memory_order_release); }

// The canceller's view of a mark's call: whether one is in the library, and
// since when at the latest.
bool RunningStatement::callSettled(std::chrono::steady_clock::time_point now)
{
    const std::uint32_t calls = calls_.load(std::memory_order_acquire);
    if (calls % 2 == 0)
        return false;  // between two calls, in the program's own code
    if (calls != seenCalls_) {
        seenCalls_ = calls;
        seenAt_ = calls == 1 ? started_ : now;
    }
    return now - seenAt_ >= settle.load();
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
            if (!call->callSettled(std::chrono::steady_clock::now())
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
