#include "db/client/RunningStatement.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/base/Errors.h"
#include "db/client/ClientLibrary.h"

namespace db {
namespace {

std::mutex registryMutex;
std::vector<RunningStatement*> running;
struct Attachment {
    bool throughServer;
    std::string name;
    std::string parameterBlock;
};
std::map<isc_db_handle, Attachment> attachments;
// Set under the mutex; read without it by every call of a block.
std::atomic<bool> refused{false};
std::atomic<bool> cancelledRunning{false};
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
    const auto known = attachments.find(attachment);
    throughServer_ = known != attachments.end() && known->second.throughServer;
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

// Only the marking thread counts its calls, so a store does: a locked
// increment per row cost a tenth of what the layer spends on a row.
void RunningStatement::countCall() noexcept
{
    calls_.store(calls_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

void RunningStatement::beginCall()
{
    if (refused.load(std::memory_order_relaxed))
        refuse();
    countCall();
}

void RunningStatement::endCall() noexcept { countCall(); }

StatementCall::StatementCall(const ClientApi& api, isc_db_handle attachment)
{
    RunningStatement* mark = threadMark;
    if (mark != nullptr && mark->attachment_ == attachment) {
        mark->beginCall();
        mark_ = mark;
    } else {
        mark_ = &own_.emplace(api, attachment);  // refuses as beginCall does
        mark_->countCall();
    }
}

StatementCall::~StatementCall() { mark_->endCall(); }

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
    if (any)
        cancelledRunning = true;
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
    cancelledRunning = false;
}

bool statementWasCancelled() { return cancelledRunning.load(); }

bool statementRunning() { return runningCount.load() > 0; }

void setCancelSettleForTesting(std::chrono::microseconds value) { settle = value; }

namespace {

// Whether the server of a new attachment to name answers within grace. The
// attach runs on a thread of its own, left behind when the server is silent.
bool serverAnswers(const ClientApi& api, const Attachment& target, std::chrono::milliseconds grace)
{
    auto answered = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = answered->get_future();
    std::thread([&api, target, answered] {
        ISC_STATUS_ARRAY status{};
        isc_db_handle probe = 0;
        api.attach_database(status, static_cast<short>(target.name.size()), target.name.data(),
                            &probe, static_cast<short>(target.parameterBlock.size()),
                            target.parameterBlock.data());
        const bool attached = status[0] == 1 && status[1] == 0;
        if (attached)
            api.detach_database(status, &probe);
        answered->set_value(attached);
    }).detach();
    return answer.wait_for(grace) == std::future_status::ready && answer.get();
}

}  // namespace

CancelOutcome awaitCancelled(std::chrono::milliseconds grace)
{
    using namespace std::chrono_literals;
    for (const auto until = std::chrono::steady_clock::now() + grace;
         std::chrono::steady_clock::now() < until;)
        if (!statementRunning())
            return CancelOutcome::Ended;
        else
            std::this_thread::sleep_for(5ms);
    std::optional<Attachment> server;
    {
        const std::lock_guard lock(registryMutex);
        if (running.empty())
            return CancelOutcome::Ended;
        for (const RunningStatement* call : running) {
            const auto known = attachments.find(call->attachment_);
            if (known != attachments.end() && known->second.throughServer)
                server = known->second;
        }
    }
    if (!server)
        return CancelOutcome::RunsOn;
    return serverAnswers(ClientLibrary::api(), *server, grace) ? CancelOutcome::RunsOn
                                                               : CancelOutcome::ServerSilent;
}

void noteAttachment(isc_db_handle attachment, bool server, const std::string& name,
                    const std::string& parameterBlock)
{
    const std::lock_guard lock(registryMutex);
    attachments[attachment] = {server, name, parameterBlock};
}

void forgetAttachment(isc_db_handle attachment)
{
    const std::lock_guard lock(registryMutex);
    attachments.erase(attachment);
}

}  // namespace db
