/*
 * Breaks text into lines, looks for the largest size at which they fit a box, and paints the
 * result. Every size tried is wrapped anew, because a smaller font moves the line breaks. The
 * chosen font travels with the lines, since their breaks and height hold only for that font.
 */
#include "widget_text.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillet::WidgetText {

namespace {

struct Wrapped {
    QStringList lines;
    QList<int> starts; // where each line begins in the text
};

// Both lists grow together, so one index means the same line in each. The starts refer to the text
// before trimming.
Wrapped wrap(const QString& text, const QFont& font, double width)
{
    Wrapped wrapped;
    QTextLayout layout(text, font);
    QTextOption option;
    // A word is broken inside only when it is too long for a line of its own.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what lays the line out, so its start and length can be read only
        // afterwards.
        line.setLineWidth(width);
        wrapped.starts.append(line.textStart());
        wrapped.lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return wrapped;
}

} // namespace

QString joinedLines(const QString& text)
{
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            // Skips the LF of a CR LF pair, so the pair gives one blank instead of two.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            joined.append(u' ');
        } else if (c == u'\n' || c == QChar(0x2028) || c == QChar(0x2029)) {
            joined.append(u' ');
        } else {
            joined.append(c);
        }
    }
    return joined;
}

Fitted fit(const QString& text, const QFont& font, double minimumScale, double width, double maxHeight)
{
    // The font must be sized in pixels: pixelSize() is -1 for one sized in points, which would end
    // up as 1 here.
    const int largest = std::max(1, font.pixelSize());
    // The tiny tolerance keeps a product just above a whole number from being rounded up a step. A
    // size of 19 at a scale of 0.6 gives 11.4, so 12 is the smallest tried.
    const int smallest = std::max(1, int(std::ceil(largest * minimumScale - 1e-9)));
    Fitted fitted;
    Wrapped wrapped;
    for (int size = largest; size >= smallest; --size) {
        fitted.font = font;
        fitted.font.setPixelSize(size);
        fitted.lineHeight = QFontMetricsF(fitted.font).lineSpacing();
        wrapped = wrap(text, fitted.font, width);
        fitted.lines = wrapped.lines;
        if (fitted.height() <= maxHeight)
            return fitted;
    }

    // Even the smallest size overflows: keep what fits and cut the last line.
    const qsizetype kept = std::max<qsizetype>(1, qsizetype(std::floor(maxHeight / fitted.lineHeight)));
    // With a height of 50 and lines of 15, three are kept.
    fitted.lines = wrapped.lines.first(kept);
    // The cut starts from all the remaining text, because the wrapped line alone already fits the
    // width and would get no "…".
    fitted.lines.last() = oneLine(text.mid(wrapped.starts.at(kept - 1)).trimmed(), fitted.font, width);
    fitted.cut = true;
    return fitted;
}

QString oneLine(const QString& text, const QFont& font, double width)
{
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

void draw(QPainter& painter, const Fitted& text, QPointF topLeft, const QColor& color)
{
    painter.save();
    painter.setFont(text.font);
    painter.setPen(color);
    // Text drawn at a point sits with its baseline there, so the ascent moves the first line down
    // to begin at topLeft.
    const double ascent = QFontMetricsF(text.font).ascent();
    double y = topLeft.y();
    for (const QString& line : text.lines) {
        painter.drawText(QPointF(topLeft.x(), y + ascent), line);
        y += text.lineHeight;
    }
    painter.restore();
}

} // namespace quillet::WidgetText
