#pragma once
// The keys that move the focus along the window's tab order from any
// control, the grid included, which keeps Tab and Shift+Tab for its
// columns: Ctrl+Tab goes to the next control, Ctrl+Shift+Tab to the
// previous one, the desktops' convention for a control that takes Tab.

#include <optional>

#include <QKeyEvent>

namespace ui {

// True for Ctrl+Tab (forward), false for Ctrl+Shift+Tab (back), nothing for
// any other key. X11 reports Shift+Tab as Backtab, with or without Shift
// among the modifiers.
inline std::optional<bool> focusStep(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & (Qt::AltModifier | Qt::MetaModifier)))
        return std::nullopt;
    if (event.key() == Qt::Key_Backtab)
        return false;
    if (event.key() == Qt::Key_Tab)
        return !(modifiers & Qt::ShiftModifier);
    return std::nullopt;
}

}  // namespace ui
