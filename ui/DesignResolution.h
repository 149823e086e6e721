#pragma once
// The window was laid out at 96 pixels per inch, where its font's text height
// is 13. At another resolution the font follows the resolution, and when the
// text height then differs from 13 the layout follows the text height.

#include <QFont>
#include <QList>
#include <QRect>
#include <QSize>

class QPushButton;
class QWidget;

namespace ui {

inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignTextHeight = 13;

// "MS Sans Serif" where it exists, else the closest sans serif (a narrow
// one where installed); 11 pixels high at the design resolution, scaled by
// dpi / 96.
QFont windowFont(int dpi);

// The height of "0" in font: the line height the layout was measured in.
int textHeight(const QFont& font);

// value * height / 13, rounded to the nearest integer (halves away from zero).
int designScaled(int value, int height);
QRect designScaled(const QRect& rect, int height);
QSize designScaled(const QSize& size, int height);

// Makes button wider, to the right, when its caption needs more room than
// its width leaves in the font it has (a font wider than the design's, where
// that is not installed), but no wider than its parent leaves. Its place,
// its height and a width that is enough stay as they are.
void widenToCaption(QPushButton& button);

// Gives window the font for dpi; scales each control's place and size and the
// window's (fixed) client area by the font's text height over 13, then
// widens each button whose caption does not fit. The window's own place on
// the screen stays as it is.
void fitToResolution(QWidget& window, const QList<QWidget*>& controls, int dpi);

}  // namespace ui
