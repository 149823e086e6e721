#pragma once
// SIGINT and SIGTERM close the main window as its close box does. Without
// this they would do nothing at all: the Firebird client library takes both
// signals for itself at its first attach, to an embedded database and to a
// server alike, and its handler does not end the program.

#include <csignal>

#include <QObject>

class QSocketNotifier;
class QWidget;

class TTerminationSignals : public QObject {
    Q_OBJECT
public:
    // Takes both signals over until destroyed. Make it after the window, once
    // the client library has set its own handlers; only one may exist at a
    // time.
    explicit TTerminationSignals(QWidget* window);
    // Gives the signals back to the handlers found at construction.
    ~TTerminationSignals() override;

    TTerminationSignals(const TTerminationSignals&) = delete;
    TTerminationSignals& operator=(const TTerminationSignals&) = delete;

private:
    void closeWindow();

    QWidget* window_;
    QSocketNotifier* notifier_;
    struct sigaction previousInt_ {};
    struct sigaction previousTerm_ {};
};
