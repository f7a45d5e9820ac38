/*
 * Keeps a text field just tall enough for its text, between two line counts. Changes of the
 * document's size, the widget's size or its font lead to one method, which works out the height
 * afresh and fixes it, so the callers can come in any order. The text goes in and out in a form
 * that compares equal when nothing changed.
 */
#include "ui/growing_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace quillet {

GrowingTextEdit::GrowingTextEdit(int minLines, int maxLines, QWidget* parent)
    : QTextEdit(parent), minLines_(minLines), maxLines_(maxLines)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    fitHeight();
}

QString GrowingTextEdit::text() const
{
    // The raw text keeps no-break spaces, which toPlainText() would turn into plain ones.
    QString raw = document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

void GrowingTextEdit::setText(const QString& text)
{
    if (text == this->text())
        return;
    setPlainText(text);
    moveCursor(QTextCursor::End);
}

int GrowingTextEdit::firstLineHeight() const
{
    return fontMetrics().lineSpacing() + 2 * (frameWidth() + int(document()->documentMargin()));
}

void GrowingTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (onReturn && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        if (event->modifiers() & Qt::AltModifier)
            insertPlainText(QStringLiteral("\n"));
        else
            onReturn();
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void GrowingTextEdit::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    // A new width wraps the text anew, which can change the height it needs.
    fitHeight();
}

void GrowingTextEdit::changeEvent(QEvent* event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitHeight();
}

// With limits of 3 and 6 lines, a line of 20 and a margin of 4, the range is 68 to 128: content of
// 88 stays 88, content of 168 becomes 128. The frame is added last, since the document's size
// leaves it out.
void GrowingTextEdit::fitHeight()
{
    const double line = fontMetrics().lineSpacing();
    const double margins = 2 * document()->documentMargin();
    const double content = document()->size().height();
    const double fitted = std::clamp(content, minLines_ * line + margins, maxLines_ * line + margins);
    const int height = int(std::ceil(fitted)) + 2 * frameWidth();
    // A layout may have given this very height before it was fixed, so the minimum is compared
    // too.
    if (height != this->height() || minimumHeight() != height)
        setFixedHeight(height);
}

} // namespace quillet
