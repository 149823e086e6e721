#pragma once
// Cancelling, from another thread, the statement that runs.
//
// A statement runs on the thread that called it for as long as it takes; a
// termination signal, read on a thread of its own, cancels it
// (fb_cancel_operation with fb_cancel_raise on its attachment) so that the
// window's close can follow at once. The engine undoes the statement's own
// changes and fails the call with "operation was cancelled"; the
// transaction stays usable.
//
// What 3.0.11 does, embedded and through a server, and what the layer does
// about it:
// - A cancel while no call of the attachment runs is refused ("nothing to
//   cancel"), so the layer cancels only calls it has marked as running and
//   tries again one that has not reached the library yet.
// - A cancel that comes after the engine's last look at the statement stays
//   pending on the attachment, and the next call there, the close's commit,
//   fails with "operation was cancelled": about one in twenty cancels sent at
//   random into statements of a few milliseconds. fb_cancel_disable then
//   fb_cancel_enable after the call clears it.
// - Through a server, a cancel that comes as a call begins can leave the
//   call waiting for an answer the server never sends: a few times in a few
//   hundred cancels sent within microseconds of a call's start, and about
//   once in a thousand sent when the request had just reached the server
//   (all bytes delivered, no answer, on a server that served others). Sent
//   while the call had run for milliseconds, in thousands of tries, it never
//   did. So a call is cancelled only once it has run kCancelSettle and,
//   through a server, while its thread waits in the kernel for the answer.
//   The calls of a block of fetches are counted, not timed: the first from
//   the block's start, any later one from when the canceller first saw it.

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <ibase.h>

namespace db {

struct ClientApi;

inline constexpr std::chrono::milliseconds kCancelSettle{50};

// What became of the calls that cancelStatements() cancelled.
enum class CancelOutcome {
    Ended,  // none runs any more
    // One runs on, though the engine (and its server, which answers) got
    // the cancel: the engine cancels a wait for another transaction's row
    // but not a wait for a table that another transaction holds, which a
    // statement of a consistency transaction makes.
    RunsOn,
    ServerSilent,  // one runs on through a server that answers no attach
};

// Marks statement calls on an attachment, on the calling thread, for the
// time the mark lives: one execute, or a block of fetches (the mark is taken
// once per block, not per row: its lock and its clock cost more than a
// fetch). Throws EIBClientError "The statement was not run: the program is
// closing" instead while statements are cancelled. On leaving, clears a
// cancel that was sent for one of its calls but did not stop it.
class RunningStatement {
public:
    RunningStatement(const ClientApi& api, isc_db_handle attachment);
    ~RunningStatement();
    RunningStatement(const RunningStatement&) = delete;
    RunningStatement& operator=(const RunningStatement&) = delete;

    // Around one call of the block into the library, on the marking thread:
    // what StatementCall does, without looking the mark up. beginCall throws
    // as the constructor does while statements are cancelled, so that a
    // cancel stops a block of fetches between two rows.
    void beginCall();
    void endCall() noexcept;

private:
    friend bool cancelStatements();
    friend CancelOutcome awaitCancelled(std::chrono::milliseconds grace);
    friend class StatementCall;
    bool callSettled(std::chrono::steady_clock::time_point now);
    void countCall() noexcept;
    const ClientApi& api_;
    isc_db_handle attachment_;
    pid_t thread_;
    std::chrono::steady_clock::time_point started_;
    RunningStatement* outer_;  // the thread's mark before this one
    // Odd while one of the marked calls is in the library; counted by the
    // calling thread without a lock.
    std::atomic<std::uint32_t> calls_{0};
    // The canceller's own, under its lock: the call it saw last and when.
    std::uint32_t seenCalls_ = 0;
    std::chrono::steady_clock::time_point seenAt_;
    bool throughServer_ = false;
    bool cancelSent_ = false;
};

// One call into the library (an execute, a fetch) as a statement call: on
// the thread's RunningStatement for the attachment when there is one, else
// marked alone. Throws as RunningStatement does while statements are
// cancelled, also inside a block, so that a cancel stops a block of fetches
// between two rows.
class StatementCall {
public:
    StatementCall(const ClientApi& api, isc_db_handle attachment);
    ~StatementCall();
    StatementCall(const StatementCall&) = delete;
    StatementCall& operator=(const StatementCall&) = delete;

private:
    std::optional<RunningStatement> own_;
    RunningStatement* mark_;
};

// From any thread: cancels every statement call that runs now and refuses
// those that would start, until allowStatements(). Tries a call again, for
// up to a second in all, while it has run less than kCancelSettle, has not
// reached the library or, through a server, does not wait for the answer.
// Returns whether a call was running.
bool cancelStatements();

// After cancelStatements(): waits up to grace for the cancelled calls to
// end; when one still runs, tries a new attachment to the server it runs on
// (if any) for up to grace more.
CancelOutcome awaitCancelled(std::chrono::milliseconds grace);

// Lets statements run again after cancelStatements().
void allowStatements();

// Whether cancelStatements(), since the last allowStatements(), found a
// statement call running. Its transaction then holds that statement's work
// and nothing else (every run commits what came before it): the close rolls
// it back, since the engine does not undo what a selectable procedure did
// before a cancelled fetch.
bool statementWasCancelled();

// Whether a statement call runs now; from any thread, without waiting.
bool statementRunning();

// Test hook: how long a call must have run before it is cancelled, in place
// of kCancelSettle.
void setCancelSettleForTesting(std::chrono::microseconds settle);

// TIBDatabase tells, for each attachment it opens, whether its calls go
// through a server, with the name and parameter block it was opened with
// (for awaitCancelled's new attachment), and forgets it before it detaches
// (the client library hands the same numbers out again).
void noteAttachment(isc_db_handle attachment, bool throughServer, const std::string& name,
                    const std::string& parameterBlock);
void forgetAttachment(isc_db_handle attachment);

}  // namespace db
