#pragma once
// Plays the user of a whole program run: acts once the main window is up.

#include <functional>

#include <QObject>
#include <QTimer>

// Runs action once, from the message loop, as soon as Form1 is on the screen
// with no box over it: what a user could do first. A window that never shows
// ends every loop with code 99 after 30 seconds instead of hanging the test.
class OnceShown : public QObject {
    Q_OBJECT
public:
    explicit OnceShown(std::function<void()> action);

private:
    void poll();

    std::function<void()> action_;
    QTimer timer_;
};
