#include "TextFigures.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <stdexcept>
#include <vector>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>

#include "Timing.h"
#include "db/components/Procedures.h"
#include "ui/DBGrid.h"
#include "ui/Unit1.h"

using namespace text;
using namespace ui;

namespace bench {
namespace {

constexpr qsizetype kMiB = 1024 * 1024;
constexpr int kKeysPerPaste = 5;

// Bytes the program holds from the allocator: the memory a box takes,
// whether the system hands it out afresh or it is reused.
double heldBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

// Hex digits, as a pasted literal or a minified value has them.
QString unbrokenLine(qsizetype length)
{
    QString line(length, Qt::Uninitialized);
    for (qsizetype i = 0; i < length; ++i)
        line[i] = QLatin1Char("0123456789ABCDEF"[i % 16]);
    return line;
}

// The same with a blank every 8 characters: text that wraps at word
// boundaries, the baseline of a line that cannot.
QString spacedLine(qsizetype length)
{
    QString line = unbrokenLine(length);
    for (qsizetype i = 7; i < length; i += 8)
        line[i] = u' ';
    return line;
}

// Words of the scripts a value or a comment may hold: Latin with accents
// (precomposed, and with combining marks), CJK, Arabic, emoji with
// variation selectors, skin tones and ZWJ sequences. Text repeats its words
// as real text does, in an order drawn from a fixed seed.
const QStringList& mixedWords()
{
    static const QStringList words{
        QStringLiteral("árvíztűrő"), QStringLiteral("tükörfúrógép"),
        QStringLiteral("Győr"),      QStringLiteral("café"),
        QStringLiteral("ño"),        QStringLiteral("Ünnepi"),
        QStringLiteral("日本語"),    QStringLiteral("文章です"),
        QStringLiteral("中文文本"),  QStringLiteral("한국어"),
        QStringLiteral("مرحبا"),     QStringLiteral("بالعالم"),
        QStringLiteral("العربية"),   QStringLiteral("😀️"),
        QStringLiteral("👍🏽"),  QStringLiteral("👨‍👩‍👧"),
        QStringLiteral("❤️"),    QStringLiteral("select"),
        QStringLiteral("12345"),
    };
    return words;
}

// length characters of mixed words, with separator between two of them
// (none: a line with no blank to break at).
QString mixedText(qsizetype length, const QString& separator, int lineEvery = 0)
{
    std::mt19937 random(18);
    const QStringList& words = mixedWords();
    QString text;
    text.reserve(length + 64);
    for (int count = 1; text.size() < length; ++count) {
        text += words[static_cast<qsizetype>(random() % words.size())];
        text += lineEvery > 0 && count % lineEvery == 0 ? QStringLiteral("\n") : separator;
    }
    text.truncate(length);
    // Not inside a surrogate pair.
    if (!text.isEmpty() && text.back().isHighSurrogate())
        text.chop(1);
    return text;
}

// 100,000 lines of an ordinary script, 104 characters and a line feed each.
QString script()
{
    QString text;
    text.reserve(100000 * 105);
    for (int i = 0; i < 100000; ++i) {
        QString line = QStringLiteral("insert into big values (%1, 'Név %1 Kovács Árpád', "
                                      "'Győr', %1.25, '2024-01-01 08:00:00', null); --")
                           .arg(i);
        text += line.leftJustified(104, u'-', true);
        text += u'\n';
    }
    return text;
}

void settle() { QApplication::processEvents(); }

void expect(bool condition, const char* what)
{
    if (!condition)
        throw std::runtime_error(std::string("text figures: ") + what);
}

struct Typing {
    std::vector<double> shown;
    std::vector<double> keys;
};

// Pastes text into the emptied editor with Ctrl+V, as a user does, until it
// is shown; then types keys at its end, where the caret is, each until shown.
void pasteAndType(TForm1& form, const QString& text, Typing& into)
{
    TMemo& editor = *form.Memo2;
    editor.clear();
    editor.setFocus();
    QGuiApplication::clipboard()->setText(text);
    settle();
    into.shown.push_back(secondsOf([&] {
        QTest::keyClick(&editor, Qt::Key_V, Qt::ControlModifier);
        settle();
    }));
    for (int i = 0; i < kKeysPerPaste; ++i)
        into.keys.push_back(secondsOf([&] {
            QTest::keyClick(&editor, Qt::Key_X);
            settle();
        }));
    expect(editor.toPlainText().size() == text.size() + kKeysPerPaste, "the paste did not arrive");
}

void lineFigures(Report& report, TForm1& form, int repetitions)
{
    const QString unbroken = unbrokenLine(kMiB);
    const QString spaced = spacedLine(kMiB);
    Typing baseline, measured;
    // A paste takes milliseconds: more of them for a steady median.
    for (int i = 0; i < 3 * repetitions; ++i) {
        pasteAndType(form, spaced, baseline);
        pasteAndType(form, unbroken, measured);
    }
    expect(form.Memo2->rowCount() > 1000, "the line did not wrap");
    report.info("1 MiB spaced line shown", median(baseline.shown), "s");
    report.bound("1 MiB unbroken line shown", median(measured.shown), 0.5, "s");
    report.ratio("1 MiB line shown / spaced", median(measured.shown), median(baseline.shown), 1.5);
    report.info("1 MiB spaced line, key", median(baseline.keys), "s");
    report.bound("1 MiB unbroken line, key", median(measured.keys), 0.05, "s");
    report.ratio("1 MiB line key / spaced", median(measured.keys), median(baseline.keys), 1.5);
}

// What shaping costs: the same figures on text of mixed scripts.
void mixedFigures(Report& report, TForm1& form, int repetitions)
{
    const QString line = mixedText(kMiB, QString());
    Typing typing;
    for (int i = 0; i < repetitions; ++i)
        pasteAndType(form, line, typing);
    expect(form.Memo2->rowCount() > 1000, "the mixed line did not wrap");
    report.bound("1 MiB mixed-script line shown", median(typing.shown), 0.5, "s");
    report.bound("1 MiB mixed-script line, key", median(typing.keys), 0.05, "s");
    // About 100,000 lines of about 100 characters, blanks between words.
    const QString script = mixedText(10 * kMiB, QStringLiteral(" "), 12);
    Typing scriptTyping;
    for (int i = 0; i < repetitions; ++i)
        pasteAndType(form, script, scriptTyping);
    report.bound("10 MiB mixed-script script shown", median(scriptTyping.shown), 1.0, "s");
    report.bound("10 MiB mixed-script script, key", median(scriptTyping.keys), 0.05, "s");
}

void runFigure(Report& report, TForm1& form, int repetitions)
{
    // The server reads past the comment quickly: what is left is the window's.
    const QString prefix = QStringLiteral("select 1 from rdb$database /*");
    const QString statement =
        prefix + unbrokenLine(kMiB - prefix.size() - 2) + QStringLiteral("*/");
    form.Memo2->setPlainText(statement);
    const std::vector<std::string> lines{statement.toStdString()};
    const auto run = pairedMedians(
        repetitions, timed([&] { db::runStatement(*form.IBQuery1, *form.IBTransaction1, lines); }),
        timed([&] {
            form.Button3->click();
            settle();
        }));
    expect(form.Memo1->toPlainText().endsWith(QLatin1Char('\n') + statement),
           "the log does not end with the statement");
    report.info("1 MiB line run by the server alone", run.reference, "s");
    report.bound("1 MiB line run, beyond the server", run.measured - run.reference, 0.5, "s");
}

void scriptFigures(Report& report, TForm1& form, int repetitions)
{
    const QString text = script();
    Typing typing;
    for (int i = 0; i < repetitions; ++i)
        pasteAndType(form, text, typing);
    report.bound("10 MiB script shown", median(typing.shown), 1.0, "s");
    report.bound("10 MiB script, key", median(typing.keys), 0.05, "s");
}

void pickFigure(Report& report, TForm1& form, int column, const std::string& name, int repetitions)
{
    TDBGrid& grid = *form.DBGrid1;
    const QModelIndex cell = grid.model()->index(0, column);
    grid.scrollTo(cell);
    const QPoint at = grid.visualRect(cell).center();
    std::vector<double> seconds, added;
    qsizetype length = 0;
    for (int i = 0; i < repetitions; ++i) {
        // Into a statement being written, not an empty editor, which could
        // take the value's own string.
        form.Memo2->setPlainText(QStringLiteral("select id from blobs where memo ="));
        settle();
        const double before = heldBytes();
        seconds.push_back(secondsOf([&] {
            QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, at);
            settle();
        }));
        length = form.Memo2->toPlainText().size();
        added.push_back(heldBytes() - before);
    }
    expect(length >= 50 * kMiB, "the blob did not arrive whole");
    report.bound(name + " picked", median(seconds), 2.0, "s");
    report.bound(name + " memory / UTF-16",
                 *std::max_element(added.begin(), added.end()) / (2.0 * length), 1.5, "x");
}

void pickFigures(Report& report, TForm1& form, int repetitions)
{
    form.Memo2->setPlainText(QStringLiteral("select id, memo, bin from blobs"));
    form.Button3->click();
    settle();
    expect(form.DBGrid1->model()->rowCount() == 1, "the blob row is missing");
    pickFigure(report, form, 1, "50 MiB text blob", repetitions);
    pickFigure(report, form, 2, "50 MiB binary blob", repetitions);
    form.Memo2->clear();
}

// The log as Button3Click fills it: an empty line, then the statement.
void logFigures(Report& report, TForm1& form)
{
    TMemo& log = *form.Memo1;
    const QString statement =
        QStringLiteral("select id, name, city from big where note like 'Megjegyzés %' and id > 0 ")
            .repeated(20)
            .left(1024);
    const auto append = timed([&] {
        log.appendPlainText(QLatin1Char('\n') + statement);
        settle();
    });
    log.clear();
    std::vector<double> fresh;
    for (int i = 0; i < 20; ++i)
        fresh.push_back(append());
    log.clear();
    settle();
    const double before = heldBytes();
    for (int i = 0; i < 10000; ++i)
        log.appendPlainText(QLatin1Char('\n') + statement);
    settle();
    const double held = heldBytes() - before;
    const qsizetype length = log.toPlainText().size();
    std::vector<double> further;
    for (int i = 0; i < 20; ++i)
        further.push_back(append());
    expect(log.verticalScrollBar()->value() == log.verticalScrollBar()->maximum(),
           "the log did not follow its end");
    report.info("log append, empty log", median(fresh), "s");
    report.bound("log append after 10,000 runs", median(further), 0.01, "s");
    report.ratio("log append after 10,000 / empty", median(further), median(fresh), 2.0);
    report.bound("log memory / UTF-16", held / (2.0 * length), 3.0, "x");
}

}  // namespace

void textFigures(Report& report, const std::string& blobDb, int repetitions)
{
    db::ConnectionSettings settings;
    settings.databaseName = blobDb;
    settings.userName = "SYSDBA";
    TForm1 form(settings);
    form.show();
    settle();
    lineFigures(report, form, repetitions);
    runFigure(report, form, repetitions);
    scriptFigures(report, form, repetitions);
    mixedFigures(report, form, repetitions);
    pickFigures(report, form, repetitions);
    logFigures(report, form);
    form.close();
}

}  // namespace bench
