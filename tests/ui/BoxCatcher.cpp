/*
 * Every 5 ms a timer looks up the active modal widget and, if it is a visible message box, records
 * and dismisses it.
 */
#include "BoxCatcher.h"

#include <QAbstractButton>
#include <QApplication>

BoxCatcher::BoxCatcher()
{
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &BoxCatcher::closeOpenBox);
    timer_.start();
}

QStringList BoxCatcher::texts() const
{
    QStringList result;
    for (const CaughtBox& box : boxes_)
        result << box.text;
    return result;
}

void BoxCatcher::closeOpenBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The cast also gives null for other kinds of dialog, which stay open.
    if (!box || !box->isVisible())
        return;
    boxes_.append({box->windowTitle(), box->text(), box->icon(), box->windowModality(),
                   static_cast<int>(box->buttons().size())});
    // A box without OK, such as Yes/No, ends as rejected.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}
