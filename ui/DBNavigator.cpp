#include "DBNavigator.h"

#include <QPainter>
#include <QToolButton>

#include "ErrorBox.h"

namespace ui {

namespace {

// A black arrow glyph, with a bar for first and last.
QIcon glyph(TDBNavigator::Kind kind)
{
    using K = TDBNavigator::Kind;
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    const bool left = kind == K::First || kind == K::Prior;
    const QPolygon arrow = left ? QPolygon({QPoint(8, 2), QPoint(8, 10), QPoint(4, 6)})
                                : QPolygon({QPoint(4, 2), QPoint(4, 10), QPoint(8, 6)});
    p.drawPolygon(arrow);
    if (kind == K::First)
        p.drawRect(2, 2, 1, 8);
    if (kind == K::Last)
        p.drawRect(9, 2, 1, 8);
    return QIcon(pixmap);
}

// What a screen reader says for each button: the button shows only its
// arrow, and the window shows no hints.
QString spokenName(TDBNavigator::Kind kind)
{
    using K = TDBNavigator::Kind;
    switch (kind) {
    case K::First:
        return QStringLiteral("Első");
    case K::Prior:
        return QStringLiteral("Előző");
    case K::Next:
        return QStringLiteral("Következő");
    case K::Last:
        return QStringLiteral("Utolsó");
    }
    return {};
}

}  // namespace

TDBNavigator::TDBNavigator(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    for (Kind k : {Kind::First, Kind::Prior, Kind::Next, Kind::Last}) {
        auto* b = new QToolButton(this);
        b->setIcon(glyph(k));
        b->setAccessibleName(spokenName(k));
        b->setFocusPolicy(Qt::NoFocus);
        const bool repeats = k == Kind::Prior || k == Kind::Next;
        b->setAutoRepeat(repeats);
        b->setAutoRepeatDelay(400);
        b->setAutoRepeatInterval(100);
        connect(b, &QAbstractButton::clicked, this, [this, k] { press(k); });
        buttons_[static_cast<int>(k)] = b;
    }
    updateButtons();
}

void TDBNavigator::setDataSource(TDataSource* source)
{
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    source_ = source;
    if (source_) {
        connect(source_, &TDataSource::stateChanged, this, &TDBNavigator::updateButtons);
        connect(source_, &TDataSource::currentRowChanged, this, &TDBNavigator::updateButtons);
    }
    updateButtons();
}

void TDBNavigator::resizeEvent(QResizeEvent*)
{
    const int w = width() / 4;
    for (int i = 0; i < 4; ++i)
        buttons_[i]->setGeometry(i * w, 0, w, height());
}

// Closed, no fields or no rows: all off. Then first and prior off on the
// first row; next and last off on the last row, known only once the whole
// result has been fetched.
void TDBNavigator::updateButtons()
{
    const db::TIBQuery* query = source_ && source_->hasFields() ? source_->dataSet() : nullptr;
    const bool rows = query && !query->isEmpty();
    const bool back = rows && !query->bof();
    const bool forward = rows && !query->eof();
    button(Kind::First)->setEnabled(back);
    button(Kind::Prior)->setEnabled(back);
    button(Kind::Next)->setEnabled(forward);
    button(Kind::Last)->setEnabled(forward);
}

void TDBNavigator::press(Kind k)
{
    static constexpr void (db::TIBQuery::*steps[])() = {&db::TIBQuery::first, &db::TIBQuery::prior,
                                                        &db::TIBQuery::next, &db::TIBQuery::last};
    if (source_)
        guarded([&] { source_->move(steps[static_cast<int>(k)]); });
}

}  // namespace ui
