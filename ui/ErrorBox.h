#pragma once
// The error box: the one way the window shows a failure to the user, and the
// one place where a handler's failure is caught.

#include <exception>
#include <utility>

#include <QString>

// The message as the box shows it: one "." appended when the message is not
// empty and its last character sorts after "." (so nothing after ".", a
// blank, "!", ")", ",", "-", a quote or a line break).
QString withFinalPeriod(const QString& message);

// An application-modal critical box captioned with the application's display
// name, with one OK button; blocks until the user closes it.
void showErrorBox(const QString& message);

// Runs handler; a std::exception escaping it is shown in the error box and
// goes no further, so no exception crosses Qt's event dispatch. Returns true
// when the handler ran to its end.
template <class F>
bool guarded(F&& handler)
{
    try {
        std::forward<F>(handler)();
        return true;
    } catch (const std::exception& e) {
        showErrorBox(QString::fromUtf8(e.what()));
        return false;
    }
}
