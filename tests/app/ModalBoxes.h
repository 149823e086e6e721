#pragma once
// Closes the real message boxes a test's code opens, and remembers what each
// one said, so a test can run code that blocks in a box.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

struct SeenBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool applicationModal = false;
};

class ModalBoxes : public QObject {
    Q_OBJECT
public:
    // Starts watching: every few milliseconds of any event loop (a box's own
    // included), the active modal message box is recorded and its OK pressed.
    ModalBoxes();

    const QList<SeenBox>& seen() const { return seen_; }

private:
    void closeActiveBox();

    QTimer timer_;
    QList<SeenBox> seen_;
};
