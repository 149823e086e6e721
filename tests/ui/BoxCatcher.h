#pragma once
// Closes every application-modal message box that comes up while it lives,
// after noting what the box showed. Boxes run their own event loop, so the
// catcher's timer fires inside it.

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

struct CaughtBox {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    Qt::WindowModality modality = Qt::NonModal;
    int buttonCount = 0;
};

class BoxCatcher : public QObject {
    Q_OBJECT
public:
    BoxCatcher();
    const QList<CaughtBox>& boxes() const { return boxes_; }
    QStringList texts() const;

private:
    void closeOpenBox();

    QTimer timer_;
    QList<CaughtBox> boxes_;
};
