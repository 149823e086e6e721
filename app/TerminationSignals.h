#pragma once
// SIGINT and SIGTERM end the program by the main window's own close road,
// with its commit, whatever box is up at the time. A statement that runs is
// cancelled first (the database undoes its own changes), and none starts
// until that close has failed. A second signal while the close has not
// finished (a server that no longer answers can hold it for good), or
// before it could start, ends the program at once, without waiting for a
// commit; its message on stderr says what it interrupted.
//
// Both signals are blocked in every thread and read by a watcher thread of
// their own. A handler would not do: the Firebird client library sets its
// own for both at its first attach (they shut the library down and do not
// end the program), and the main thread, stuck in a call to a dead server,
// could not answer the second signal.

#include <atomic>
#include <thread>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace app {

// Blocks SIGINT and SIGTERM in the calling thread; threads started later
// inherit the block. Call it first in main, before any thread exists, so
// that no thread (the client library's included) can take the signals.
void blockTerminationSignals();

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Starts reading the signals. Make it before the main window, so that a
    // signal while the window is made (its start-up error box up) is not
    // lost; only one may exist at a time. Throws std::runtime_error when the
    // signals cannot be read.
    TTerminationSignals();
    // Stops reading; the signals stay blocked.
    ~TTerminationSignals() override;

    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

    // The window whose close road a signal takes, from the message loop that
    // runs next; a signal that came before is answered then.
    void watch(QWidget* window);

private:
    void readSignals();
    void answerSignal();
    void closeWhenFree();

    int signalFd_ = -1;
    int stopFd_ = -1;
    // Set by the watcher thread at a signal; cleared when the close it
    // asked for failed and the window stays, so that a later signal starts
    // the close road again rather than ending the program.
    std::atomic<bool> closing_{false};
    // Set by the main thread while the close it asked for runs.
    std::atomic<bool> closeStarted_{false};
    // Main thread only.
    bool wanted_ = false;
    QPointer<QWidget> window_;
    int windowLoopLevel_ = 1;
    QTimer retry_;
    std::thread watcher_;
};

}  // namespace app
