#pragma once
// The error box, which shows the user every failure the program goes on
// from (a window that cannot be made gets the fatal box of app/ instead),
// and guarded(), the catch that the window's handlers and the controls'
// moves run through, so that no failure crosses Qt's event dispatch.

#include <exception>
#include <utility>

#include <QString>

namespace ui {

// The message as the box shows it: one "." appended when the message is not
// empty and its last character sorts after "." (so nothing after ".", a
// blank, "!", ")", ",", "-", a quote or a line break).
QString withFinalPeriod(const QString& message);

// An application-modal critical box captioned with the application's display
// name, with one OK button; blocks until the user closes it.
void showErrorBox(const QString& message);

// What the box says for error: its message, but for std::bad_alloc, whose
// message names no cause, a sentence that does.
QString failureText(const std::exception& error);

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
        showErrorBox(failureText(e));
        return false;
    }
}

// Shows error, a failure a control reported instead of throwing it, as
// guarded() shows one that is thrown.
inline void showFailure(const std::exception_ptr& error)
{
    guarded([&] { std::rethrow_exception(error); });
}

}  // namespace ui
