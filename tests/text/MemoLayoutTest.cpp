// Where a memo box's lines wrap, alone: rows that give back the line whole
// and fit the width, word wrap with a break anywhere for a longer word, and
// an edit's rows the same as those of the whole text laid out anew.

#include <random>

#include <QTest>
#include <QTextBoundaryFinder>

#include "text/MemoLayout.h"
#include "text/MemoText.h"

using namespace text;

namespace {

QFont boxFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

const QFont kFont = boxFont();

QStringList rowsOf(MemoLayout& layout, const MemoText& text)
{
    QStringList rows;
    for (qsizetype row = 0; row < layout.rowCount(); ++row)
        rows << text.copy(layout.rowStart(row), layout.rowEnd(row));
    return rows;
}

qreal shownWidth(MemoLayout& layout, qsizetype row)
{
    return layout.shaped(row).lineAt(0).naturalTextWidth();
}

// How wide text is drawn as a row of layout, without the blanks it ends in.
qreal drawnWidth(MemoLayout& layout, QStringView text)
{
    while (!text.isEmpty() && text.back() == u' ')
        text.chop(1);
    QTextLayout shaped(shownText(text), layout.font());
    shaped.setTextOption(layout.rowOption(0));
    shaped.beginLayout();
    shaped.createLine();
    shaped.endLayout();
    return shaped.lineAt(0).naturalTextWidth();
}

QString hexLine(qsizetype length)
{
    QString line;
    line.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        line += QLatin1Char("0123456789ABCDEF"[i % 16]);
    return line;
}

}  // namespace

class MemoLayoutTest : public QObject {
    Q_OBJECT
private slots:
    // A MiB with no break opportunity: the rows are the line, cut where each
    // row is full, and none is wider than the box.
    void unbrokenLineWrapsWhole()
    {
        MemoText text;
        const QString line = hexLine(1024 * 1024);
        text.append(line);
        MemoLayout layout(text);
        const qreal width = 225;
        layout.layOut(kFont, width);
        QVERIFY(layout.rowCount() > 1000);
        QCOMPARE(rowsOf(layout, text).join(QString()), line);
        const QFontMetricsF metrics(layout.font());
        for (qsizetype row = 0; row < layout.rowCount(); row += 97) {
            QVERIFY2(shownWidth(layout, row) <= width, qPrintable(QString::number(row)));
            if (layout.endsLine(row))
                continue;
            const QChar next = text.at(layout.rowEnd(row));
            QVERIFY2(shownWidth(layout, row) + metrics.horizontalAdvance(next) > width,
                     qPrintable(QString::number(row)));
        }
    }

    // Rows in characters for a box as wide as `fits` in the font.
    void breaks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fits");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("after a blank") << "aaa aaa aaa"
                                       << "aaa aaa" << QStringList{"aaa aaa ", "aaa"};
        QTest::newRow("blanks hang past the edge") << "aaa    aaa"
                                                   << "aaa" << QStringList{"aaa    ", "aaa"};
        QTest::newRow("anywhere in a long word") << "aaaaaaaaaa"
                                                 << "aaaa" << QStringList{"aaaa", "aaaa", "aa"};
        QTest::newRow("a long word after a short one")
            << "ab cdefghij"
            << "abcd" << QStringList{"ab ", "cdef", "ghij"};
        QTest::newRow("a no-break space is no break")
            << QStringLiteral("aa\u00A0bb cc") << QStringLiteral("aa\u00A0bb")
            << QStringList{QStringLiteral("aa\u00A0bb "), "cc"};
        QTest::newRow("never between a surrogate pair")
            << QStringLiteral("\U0001D400\U0001D400\U0001D400")
            << QStringLiteral("\U0001D400") + "."
            << QStringList{QStringLiteral("\U0001D400"), QStringLiteral("\U0001D400"),
                           QStringLiteral("\U0001D400")};
    }
    void breaks()
    {
        QFETCH(QString, line);
        QFETCH(QString, fits);
        QFETCH(QStringList, rows);
        MemoText text;
        text.append(line);
        MemoLayout layout(text);
        QFont font = kFont;
        font.setKerning(false);
        layout.layOut(kFont, QFontMetricsF(font).horizontalAdvance(fits) + 0.5);
        QCOMPARE(rowsOf(layout, text), rows);
    }

    // Rows of shaped scripts are as wide as they are drawn: none is wider
    // than the box (it would be cut at the edge), and none could have taken
    // the rest of its word (or, broken inside a word, its next cluster)
    // without being wider. Regression: widths were sums of each character's
    // own advance, and a Devanagari row measured 188 px drew 264 px.
    void rowsAreAsWideAsDrawn_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("Devanagari") << QStringLiteral("हिन्दी भाषा क्षत्रिय नमस्ते दुनिया श्री ");
        QTest::newRow("Arabic") << QStringLiteral("مرحبا بالعالم العربية لا إله ");
        QTest::newRow("combining marks") << QStringLiteral("café ño ǟb z͙̥͑ ");
        QTest::newRow("emoji ZWJ and VS16") << QStringLiteral("👨‍👩‍👧 ❤️ "
                                                              "👍🏽 🇭🇺 ");
        QTest::newRow("Thai") << QStringLiteral("ภาษาไทยเป็นภาษาที่สวยงาม สวัสดีครับ ");
        QTest::newRow("CJK and Latin") << QStringLiteral("日本語の文章です。Árvíztűrő 中文 ");
        QTest::newRow("Hebrew with points") << QStringLiteral("שָׁלוֹם עוֹלָם ");
    }
    void rowsAreAsWideAsDrawn()
    {
        QFETCH(QString, words);
        // The words, the same without blanks (a word longer than a row), and
        // a run of each alone.
        QString line = words.repeated(6);
        line += QString(words).remove(u' ').repeated(4);
        MemoText text;
        text.append(line);
        for (const qreal width : {90.0, 157.0, 400.0}) {
            MemoLayout layout(text);
            layout.layOut(kFont, width);
            QCOMPARE(rowsOf(layout, text).join(QString()), line);
            QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, line);
            QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, line);
            for (qsizetype row = 0; row < layout.rowCount(); ++row) {
                const QString where = QStringLiteral("%1 px, row %2").arg(width).arg(row);
                const qsizetype start = layout.rowStart(row);
                const qsizetype end = layout.rowEnd(row);
                // Blanks a row ends in hang past the edge.
                const qreal drawn =
                    drawnWidth(layout, QStringView(line).sliced(start, end - start));
                // Only a cluster alone may be wider than the box.
                clusters.setPosition(start);
                const bool oneCluster = clusters.toNextBoundary() == end;
                QVERIFY2(drawn <= width || oneCluster,
                         qPrintable(where + QStringLiteral(" draws %1").arg(drawn)));
                if (layout.endsLine(row))
                    continue;
                clusters.setPosition(end);
                QVERIFY2(clusters.isAtBoundary(), qPrintable(where + " ends inside a cluster"));
                // What the row would have drawn with one more word (up to
                // the next break) or, broken inside a word, one more cluster.
                breaks.setPosition(end);
                const qsizetype nextBreak = breaks.toNextBoundary();
                breaks.setPosition(end);
                const bool atBreak = breaks.isAtBoundary();
                clusters.setPosition(end);
                const qsizetype more = atBreak ? nextBreak : clusters.toNextBoundary();
                QVERIFY2(drawnWidth(layout, QStringView(line).sliced(start, more - start)) > width,
                         qPrintable(where + QStringLiteral(" could take up to %1").arg(more)));
            }
        }
    }

    // A line's rows read in the line's direction, that of its first strong
    // character, as a paragraph of Qt's boxes does: a wrapped Arabic line
    // whose second row starts with Latin letters is still right to left.
    void rowsTakeTheirLinesDirection()
    {
        MemoText text;
        const QString arabic =
            QStringLiteral("مرحبا بالعالم ") + QStringLiteral("select x from t ").repeated(4);
        const QString latin = QStringLiteral("select 'مرحبا بالعالم' as x ").repeated(3);
        text.append(arabic);
        text.append(latin);
        MemoLayout layout(text);
        layout.layOut(kFont, 120);
        QVERIFY(layout.rowCount() > 4);
        for (qsizetype row = 0; row < layout.rowCount(); ++row) {
            const bool inArabicLine = layout.rowStart(row) < arabic.size();
            QCOMPARE(layout.shaped(row).textOption().textDirection(),
                     inArabicLine ? Qt::RightToLeft : Qt::LeftToRight);
        }
    }

    // U+2028 and U+2029 are characters of their row, drawn as blanks, not
    // breaks of the drawn line.
    void separatorsStayInTheirRow()
    {
        MemoText text;
        text.append(QStringLiteral("a\u2028b\u2029c"));
        MemoLayout layout(text);
        layout.layOut(kFont, 500);
        QCOMPARE(layout.rowCount(), 1);
        QCOMPARE(layout.shaped(0).lineCount(), 1);
        QCOMPARE(layout.shaped(0).lineAt(0).textLength(), 5);
    }

    // Rows of blanks, or of characters without width, still end: a row is
    // never longer than 1024 characters.
    void endlessRowsStillBreak_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::newRow("blank") << QChar(u' ');
        QTest::newRow("zero width space") << QChar(0x200B);
        QTest::newRow("NUL") << QChar(0);
    }
    void endlessRowsStillBreak()
    {
        QFETCH(QChar, character);
        MemoText text;
        text.append(QString(5000, character) + QStringLiteral("x"));
        MemoLayout layout(text);
        layout.layOut(kFont, 200);
        QVERIFY(layout.rowCount() >= 5);
        for (qsizetype row = 0; row < layout.rowCount(); ++row)
            QVERIFY(layout.rowEnd(row) - layout.rowStart(row) <= 1024);
    }

    // The caret's last place on a row: before the blank a wrapped row ends
    // in, at the end of a line's last row.
    void rowLastPosition()
    {
        MemoText text;
        text.append(QStringLiteral("aaa aaa aaa\nd"));
        MemoLayout layout(text);
        QFont font = kFont;
        font.setKerning(false);
        layout.layOut(kFont, QFontMetricsF(font).horizontalAdvance(QStringLiteral("aaa a")) - 0.1);
        QCOMPARE(rowsOf(layout, text), (QStringList{"aaa ", "aaa ", "aaa", "d"}));
        QCOMPARE(layout.rowLastPosition(0), 3);
        QCOMPARE(layout.rowLastPosition(2), 11);
        QCOMPARE(layout.rowAt(4), 1);
        QCOMPARE(layout.rowAt(11), 2);
        QCOMPARE(layout.rowAt(12), 3);
    }

    // After any edit, the rows are those of the whole text laid out anew.
    void editsFollowTheText()
    {
        std::mt19937 random(7);
        // Letters drawn alone, and runs shaped together: Arabic, a letter
        // with its accent, an emoji with its variation selector.
        const QString alphabet = QStringLiteral("aaaaabbbcdő    \t\n\n") + QChar(0x2028)
                                 + QStringLiteral("مرح") + QStringLiteral("e\u0301")
                                 + QStringLiteral("\U0001F600\uFE0F");
        const auto someText = [&](int length) {
            QString text;
            for (int i = 0; i < length; ++i)
                text += alphabet.at(static_cast<qsizetype>(random() % alphabet.size()));
            // now and then a word longer than a row
            if (random() % 3 == 0)
                text += hexLine(random() % 200);
            return text;
        };
        MemoText text;
        MemoLayout layout(text);
        layout.layOut(kFont, 150);
        for (int round = 0; round < 300; ++round) {
            MemoEdit edit;
            if (random() % 5 == 0) {
                edit = text.append(someText(static_cast<int>(random() % 100)));
            } else {
                const qsizetype from = static_cast<qsizetype>(random() % (text.size() + 1));
                const qsizetype to =
                    from + static_cast<qsizetype>(random() % (text.size() - from + 1) / 4);
                edit = text.replace(from, to, someText(static_cast<int>(random() % 20)));
            }
            layout.update(edit);
            MemoLayout fresh(text);
            fresh.layOut(kFont, 150);
            QCOMPARE(layout.rowCount(), fresh.rowCount());
            for (qsizetype row = 0; row < fresh.rowCount(); ++row)
                QCOMPARE(layout.rowStart(row), fresh.rowStart(row));
        }
    }
};

QTEST_MAIN(MemoLayoutTest)
#include "MemoLayoutTest.moc"
