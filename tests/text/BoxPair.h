#pragma once
// The text view and QPlainTextEdit, its reference, side by side: the same
// font and size, shown, so that a test can give both the same input and
// compare what they hold.

#include <QFont>
#include <QPlainTextEdit>
#include <QTextDocument>

#include "text/Memo.h"

inline QFont boxFont()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    return font;
}

// QPlainTextEdit's text with its blocks ended by line feeds, as TMemo
// holds it; toPlainText() would also turn a no-break space into a blank.
inline QString plainText(const QPlainTextEdit& plain)
{
    QString text = plain.document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

struct BoxPair {
    text::TMemo memo;
    QPlainTextEdit plain;

    explicit BoxPair(QSize size)
    {
        for (QWidget* box : {static_cast<QWidget*>(&memo), static_cast<QWidget*>(&plain)}) {
            box->setFont(boxFont());
            box->resize(size);
            box->show();
        }
    }
};
