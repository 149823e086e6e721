#include "TerminationSignals.h"

#include <cerrno>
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

// Ends the program as the signal's default action does, from the watcher
// thread, while the main thread may still wait for a server.
[[noreturn]] void endWithoutCommit(int signal)
{
    static constexpr char kMessage[] =
        "Ended by a second termination signal before the close had finished: the pending "
        "work was not confirmed as committed.\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    ::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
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
            endWithoutCommit(static_cast<int>(info.ssi_signo));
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
    if (!window_->close())
        closing_ = false;
}
