/*
 * Sets up the application object and turns exceptions into boxes. The constructor works in order:
 * QApplication takes the session's locale, which is then corrected before the name, Qt's texts and
 * the thread cap are set. From then on notify wraps event delivery, while showFatalBox serves
 * failures that end the run.
 */
#include "Application.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include <cxxabi.h>

#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QThreadPool>
#include <QTranslator>

#include "ProcessLocale.h"
#include "ui/ErrorBox.h"

namespace app {

QString applicationTitle(const QString& executablePath)
{
    const QString fileName = QFileInfo(executablePath).fileName();
    // A name that starts with "." leaves an empty stem, and so an empty title.
    const QString stem = fileName.section(QLatin1Char('.'), 0, 0);
    return stem.left(1) + stem.mid(1).toLower();
}

void nameApplication(QCoreApplication& app)
{
    app.setApplicationName(applicationTitle(QCoreApplication::applicationFilePath()));
    app.setApplicationVersion(QStringLiteral(LEKERDEZ_VERSION));
}

void loadQtTranslation(QCoreApplication& app)
{
    // Owned by app as its parent, unless loading fails.
    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    settleProcessLocale();
    nameApplication(*this);
    loadQtTranslation(*this);
    QThreadPool::globalInstance()->setMaxThreadCount(kPoolThreads);
}

bool TApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ui::showErrorBox(ui::failureText(error));
        return false;
    }
}

QString exceptionClassName(const std::exception& error)
{
    // std::exception is polymorphic, so typeid gives the thrown class, not the base.
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free; on failure it returns null
    // and the mangled name is used.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    const QString name = QString::fromLatin1(status == 0 ? demangled.get() : mangled);
    return name.section(QStringLiteral("::"), -1);
}

void showFatalBox(const std::exception& error)
{
    // One arg() call fills all three places in a single pass, so a "%1" inside the message stays
    // as it is.
    const QString text = QStringLiteral("Exception %1 in module %2.\n%3")
                             .arg(exceptionClassName(error),
                                  QFileInfo(QApplication::applicationFilePath()).fileName(),
                                  ui::withFinalPeriod(QString::fromUtf8(error.what())));
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text,
                    QMessageBox::Ok);
    box.exec();
}

}  // namespace app
