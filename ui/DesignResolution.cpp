#include "DesignResolution.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>

namespace ui {

namespace {

constexpr int kDesignPixelHeight = 11;

// value * numerator / denominator, rounded half away from zero.
int mulDiv(int value, int numerator, int denominator)
{
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

QFont windowFont(int dpi)
{
    QFont font;
    // Where the design's family is missing, DejaVu Sans Condensed comes
    // closest at this size: text height 13 and a "0" 6 pixels wide, as in the
    // design, so the captions fit their buttons. Without it, font matching
    // falls back by the style hint.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(mulDiv(kDesignPixelHeight, dpi, kDesignDpi));
    return font;
}

int textHeight(const QFont& font)
{
    // The line height (ascent plus descent) is what a text-height measure of
    // "0" gives, whatever the glyph's own ink.
    return QFontMetrics(font).height();
}

int designScaled(int value, int height) { return mulDiv(value, height, kDesignTextHeight); }

QRect designScaled(const QRect& rect, int height)
{
    return {designScaled(rect.left(), height), designScaled(rect.top(), height),
            designScaled(rect.width(), height), designScaled(rect.height(), height)};
}

QSize designScaled(const QSize& size, int height)
{
    return {designScaled(size.width(), height), designScaled(size.height(), height)};
}

void widenToCaption(QPushButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    const int room =
        button.style()->subElementRect(QStyle::SE_PushButtonContents, &option, &button).width();
    const int needed = button.fontMetrics().horizontalAdvance(button.text());
    if (needed <= room)
        return;
    int width = button.width() + needed - room;
    if (const QWidget* parent = button.parentWidget())
        width = std::min(width, parent->width() - button.x());
    button.resize(width, button.height());
}

void fitToResolution(QWidget& window, const QList<QWidget*>& controls, int dpi)
{
    const QFont font = windowFont(dpi);
    window.setFont(font);
    const int height = textHeight(font);
    for (QWidget* control : controls)
        control->setGeometry(designScaled(control->geometry(), height));
    window.setFixedSize(designScaled(window.size(), height));
    for (QWidget* control : controls)
        if (auto* button = qobject_cast<QPushButton*>(control))
            widenToCaption(*button);
}

}  // namespace ui
