#include "TerminationSignals.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

namespace {

// A signal handler may only write to a pipe; the message loop reads the
// other end and closes the window outside the handler.
int pipeEnds[2] = {-1, -1};

void onSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = savedErrno;
}

void takeOver(int signal, struct sigaction* previous)
{
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, previous);
}

}  // namespace

TTerminationSignals::TTerminationSignals(QWidget* window) : window_(window)
{
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("Cannot make a pipe for the termination signals: "
                                 + std::string(std::strerror(errno)));
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TTerminationSignals::closeWindow);
    takeOver(SIGINT, &previousInt_);
    takeOver(SIGTERM, &previousTerm_);
}

TTerminationSignals::~TTerminationSignals()
{
    ::sigaction(SIGINT, &previousInt_, nullptr);
    ::sigaction(SIGTERM, &previousTerm_, nullptr);
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TTerminationSignals::closeWindow()
{
    char bytes[16];
    while (::read(pipeEnds[0], bytes, sizeof bytes) > 0) {}
    // The close box's road: FormClose runs, and when it fails the window
    // stays and a later signal tries again. While a box is up the close box
    // cannot be pressed, and the signal does nothing either.
    if (!QApplication::activeModalWidget())
        window_->close();
}
