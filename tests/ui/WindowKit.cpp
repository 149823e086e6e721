#include "WindowKit.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>

#include "Isql.h"
#include "TempDir.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"

QString catalogueText()
{
    return QStringLiteral("select rdb$relation_name as Tables\n"
                          "from rdb$relations\n"
                          "where rdb$relation_name not like \"RDB$%\"");
}

QStringList linesOf(const QPlainTextEdit& box)
{
    return box.toPlainText().split(QLatin1Char('\n'));
}

struct ScratchDatabase::Impl {
    testsupport::TempDir dir;
    std::string path = dir.file("scratch.fdb");
};

ScratchDatabase::ScratchDatabase(int dialect, const std::string& charset,
                                 const std::string& setupSql)
    : impl_(std::make_unique<Impl>())
{
    testsupport::createDatabase(impl_->path, dialect, charset);
    if (!setupSql.empty())
        testsupport::isql(impl_->path, setupSql + "\ncommit;\n");
}

ScratchDatabase::~ScratchDatabase() = default;

const std::string& ScratchDatabase::path() const { return impl_->path; }

db::ConnectionSettings ScratchDatabase::settings() const
{
    db::ConnectionSettings settings;
    settings.databaseName = impl_->path;
    settings.userName = "SYSDBA";
    return settings;
}

std::string ScratchDatabase::isql(const std::string& sql, const std::string& charset) const
{
    return testsupport::isql(impl_->path, sql, {}, charset);
}

std::unique_ptr<TForm1> openWindow(const db::ConnectionSettings& settings)
{
    QApplication::setApplicationDisplayName(QStringLiteral("lekerdez"));
    QApplication::setQuitOnLastWindowClosed(false);
    auto form = std::make_unique<TForm1>(settings);
    form->show();
    QApplication::setActiveWindow(form.get());
    if (!QTest::qWaitForWindowActive(form.get()))
        qWarning("the window did not become active");
    return form;
}

void run(TForm1& form, const QString& statement)
{
    form.Memo2->setPlainText(statement);
    form.Button3->click();
}

QPoint cellCenter(TDBGrid& grid, int row, int column)
{
    const QModelIndex index = grid.model()->index(row, column);
    grid.scrollTo(index);
    return grid.visualRect(index).center();
}

void doubleClickCell(TDBGrid& grid, int row, int column)
{
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, cellCenter(grid, row, column));
}
