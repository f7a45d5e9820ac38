/*
 * Lays the whole text out once, in the constructor, and afterwards only changes how many of the
 * laid-out lines count as shown. The limits, the height and the drawing all read that one layout,
 * so cutting never wraps the text again. A limit can lower the number of shown lines but never
 * raise it, and several limits can be applied one after another.
 */
#include "ui/card_text.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace quillet {

namespace {

// QTextLayout breaks lines only at the Unicode line separator.
QString withLineSeparators(QString text)
{
    // The pair goes first: replacing the single characters before it would turn one "\r\n" into
    // two line breaks.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

} // namespace

CardText::CardText(const QString& text, const QFont& font, double width, double spacing)
    : layout_(withLineSeparators(text), font), font_(font), width_(width)
{
    QTextOption option(Qt::AlignLeading);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LayoutDirectionAuto);
    layout_.setTextOption(option);
    layout_.beginLayout();
    double y = 0;
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height() + spacing;
    }
    layout_.endLayout();
    show(layout_.lineCount());
}

void CardText::show(int lines)
{
    shownLines_ = lines;
    if (lines == 0) {
        height_ = 0;
        return;
    }
    const QTextLine last = layout_.lineAt(lines - 1);
    height_ = last.y() + last.height();
}

void CardText::limitLines(int lines)
{
    const int keep = std::max(1, lines);
    if (keep < shownLines_)
        show(keep);
}

void CardText::limit(double maxHeight)
{
    // Starts at the second line, so the first stays even when it alone is taller than the limit.
    for (int i = 1; i < shownLines_; ++i) {
        const QTextLine line = layout_.lineAt(i);
        if (line.y() + line.height() > maxHeight) {
            show(i);
            return;
        }
    }
}

void CardText::draw(QPainter& painter, QPointF at) const
{
    const bool cut = shownLines_ < layout_.lineCount();
    for (int i = 0; i < shownLines_; ++i) {
        const QTextLine line = layout_.lineAt(i);
        if (cut && i == shownLines_ - 1) {
            const QString rest = layout_.text().mid(line.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            const QString elided = QFontMetricsF(font_).elidedText(rest, Qt::ElideRight, width_);
            painter.setFont(font_);
            painter.drawText(QRectF(at + line.position(), QSizeF(width_, line.height())),
                             Qt::AlignLeading | Qt::AlignTop | Qt::TextSingleLine, elided);
        } else {
            line.draw(&painter, at);
        }
    }
}

} // namespace quillet
