/*
 * Polls on a timer until the main window can be used, then acts.
 */
#include "OnceShown.h"

#include <QApplication>

#include "ui/Unit1.h"

using namespace ui;

OnceShown::OnceShown(std::function<void()> action) : action_(std::move(action))
{
    connect(&timer_, &QTimer::timeout, this, &OnceShown::poll);
    timer_.start(10);
    QTimer::singleShot(30000, this, [] { QCoreApplication::exit(99); });
}

void OnceShown::poll()
{
    if (!Form1 || !Form1->isVisible() || QApplication::activeModalWidget())
        return;
    // Stopped first, since an event loop inside the action would call poll again.
    timer_.stop();
    action_();
}
