#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QStringList>

class QPainter;

namespace quillet::WidgetText {

// The text on one line: every line break (CR LF, CR, LF, U+2028, U+2029) becomes one blank.
QString joinedLines(const QString& text);

// A text wrapped into a box of a given width.
struct Fitted {
    QFont font;
    QStringList lines; // as drawn; the last ends in "…" when the text was cut
    double lineHeight = 0;
    bool cut = false;

    double height() const { return lines.size() * lineHeight; }
};

// Wraps the text at the font's size, shrinking the font step by step down to minimumScale of
// its size until every line fits in maxHeight. When even the smallest size does not fit, the
// lines that fit (at least one) are kept and the last is cut with "…".
Fitted fit(const QString& text, const QFont& font, double minimumScale, double width, double maxHeight);

// One line of text, cut at its end with "…" when it is wider than width.
QString oneLine(const QString& text, const QFont& font, double width);

// Draws the lines from the top left, left-aligned.
void draw(QPainter& painter, const Fitted& text, QPointF topLeft, const QColor& color);

} // namespace quillet::WidgetText
