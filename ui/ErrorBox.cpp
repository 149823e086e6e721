/*
 * Turns a failure into the sentence the user reads and shows it in a modal message box; guarded()
 * passes the result of failureText() to showErrorBox(), which adds the closing period.
 */
#include "ErrorBox.h"

#include <new>

#include <QGuiApplication>
#include <QMessageBox>

namespace ui {

QString withFinalPeriod(const QString& message)
{
    // The empty test comes first because back() needs at least one character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString failureText(const std::exception& error)
{
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return QStringLiteral("The program ran out of memory, so the last action was not done; "
                              "work with smaller values or texts, or give the program more memory");
    return QString::fromUtf8(error.what());
}

void showErrorBox(const QString& message)
{
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    withFinalPeriod(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace ui
