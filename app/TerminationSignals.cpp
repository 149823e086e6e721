#include "TerminationSignals.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QWidget>

#include "db/client/RunningStatement.h"

namespace app {

namespace {

sigset_t terminationSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

[[noreturn]] void fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

// What a second signal interrupted, and so what became of the pending work.
const char* secondSignalMessage(bool closeStarted)
{
    if (closeStarted)
        return "Ended by a second termination signal before the close had finished: the "
               "pending work was not confirmed as committed.\n";
    // A running statement holds no commit: the engine, or the server when the
    // connection drops, ends its transaction without one.
    if (db::statementRunning())
        return "Ended by a second termination signal while a statement was still running (the "
               "first signal had asked the database to cancel it): the pending work was not "
               "committed.\n";
    return "Ended by a second termination signal before the close could start: the pending "
           "work was not confirmed as committed.\n";
}

// Ends the program as the signal's default action does, from the watcher
// thread, while the main thread may still wait for a server.
[[noreturn]] void endWithoutCommit(int signal, const char* message)
{
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, std::strlen(message));
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

// How long a cancelled statement may go on before the program ends without
// it (and, through a server, how long the server has to answer an attach).
constexpr std::chrono::milliseconds kCancelGrace{1000};

// A statement that the database did not stop (a wait for a table that
// another transaction holds; in 3.0.11 also an executed procedure's loop)
// would hold the close for as long as the other
// transaction lives. Its transaction holds nothing but its own work: every
// run commits what came before it and then starts the transaction it runs
// in. So ending without a commit loses exactly what a cancel undoes; the
// engine, or the server when the connection drops, treats that transaction
// as rolled back.
[[noreturn]] void endWithoutTheStatement()
{
    const char message[] =
        "The running statement did not stop within a second of its cancel (the database does "
        "not stop every statement at once: a wait for a table that another transaction holds "
        "it does not cancel at all): the program ended without committing it. Nothing of that "
        "statement is kept; the work of the runs before it had been committed.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, message, sizeof message - 1);
    ::_exit(0);
}

// What its OK button does for a box; a window that is no dialog is closed.
void dismiss(QWidget* box)
{
    if (auto* dialog = qobject_cast<QDialog*>(box))
        dialog->accept();
    else
        box->close();
}

}  // namespace

void blockTerminationSignals()
{
    const sigset_t set = terminationSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

TTerminationSignals::TTerminationSignals()
{
    const sigset_t set = terminationSignals();
    signalFd_ = ::signalfd(-1, &set, SFD_CLOEXEC);
    if (signalFd_ < 0)
        fail("Cannot read the termination signals");
    stopFd_ = ::eventfd(0, EFD_CLOEXEC);
    if (stopFd_ < 0) {
        ::close(signalFd_);
        fail("Cannot read the termination signals");
    }
    retry_.setSingleShot(true);
    retry_.setInterval(50);
    connect(&retry_, &QTimer::timeout, this, &TTerminationSignals::closeWhenFree);
    watcher_ = std::thread([this] { readSignals(); });
}

TTerminationSignals::~TTerminationSignals()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(stopFd_, &one, sizeof one);
    watcher_.join();
    ::close(stopFd_);
    ::close(signalFd_);
    db::allowStatements();
}

void TTerminationSignals::watch(QWidget* window)
{
    window_ = window;
    // The close waits for the loop that runs next to be the innermost one.
    windowLoopLevel_ = QThread::currentThread()->loopLevel() + 1;
    if (wanted_)
        retry_.start();
}

void TTerminationSignals::readSignals()
{
    pollfd fds[] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents != 0)
            return;
        signalfd_siginfo info{};
        if (::read(signalFd_, &info, sizeof info) != sizeof info)
            continue;
        if (closing_.exchange(true))
            endWithoutCommit(static_cast<int>(info.ssi_signo), secondSignalMessage(closeStarted_));
        // A statement that runs would hold the close for as long as it runs.
        db::cancelStatements();
        if (db::awaitCancelled(kCancelGrace) == db::CancelOutcome::RunsOn)
            endWithoutTheStatement();
        QMetaObject::invokeMethod(this, &TTerminationSignals::answerSignal, Qt::QueuedConnection);
    }
}

void TTerminationSignals::answerSignal()
{
    wanted_ = true;
    closeWhenFree();
}

// Boxes are closed as by OK and menus as by Escape. The close itself waits
// until every event loop they ran has returned, so that no handler that
// showed a box goes on after the window is gone; the timer looks again.
void TTerminationSignals::closeWhenFree()
{
    if (!wanted_)
        return;
    if (QWidget* box = QApplication::activeModalWidget())
        dismiss(box);
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    if (window_.isNull() || QThread::currentThread()->loopLevel() > windowLoopLevel_) {
        retry_.start();
        return;
    }
    wanted_ = false;
    closeStarted_ = true;
    if (!window_->close()) {
        closeStarted_ = false;
        db::allowStatements();
        closing_ = false;
    }
}

}  // namespace app
