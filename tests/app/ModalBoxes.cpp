/*
 * Polls every 20 ms for an active message box, records what it shows, then closes it.
 */
#include "ModalBoxes.h"

#include <QAbstractButton>
#include <QApplication>

ModalBoxes::ModalBoxes()
{
    connect(&timer_, &QTimer::timeout, this, &ModalBoxes::closeActiveBox);
    timer_.start(20);
}

void ModalBoxes::closeActiveBox()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    seen_.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                  box->windowModality() == Qt::ApplicationModal});
    // A box without an OK button is rejected, so the code blocked in it still returns.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
        ok->click();
    else
        box->reject();
}
