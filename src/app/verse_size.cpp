/*
 * Searches for the font size of a verse by measuring all its lines at one size after another. The
 * shorter overload passes lineWidth as the measure to the longer one, which does the search.
 */
#include "verse_size.h"

#include "ui/styles.h"

#include <QFontMetricsF>
#include <QStringList>

#include <algorithm>

namespace quillet::VerseSize {

double lineWidth(const QString& line, double size)
{
    return QFontMetricsF(Styles::serifFont(size, QFont::Medium)).horizontalAdvance(line);
}

double fitting(const QString& text, double width, double largest, double smallest)
{
    return fitting(text, width, largest, smallest, lineWidth);
}

double fitting(const QString& text, double width, double largest, double smallest, const Measure& measure)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    double size = largest;
    if (!(largest > smallest))
        return size;
    while (true) {
        double widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, measure(line, size));
        if (!(widest > width))
            return size;
        // With sizes from 20 down to 17, the lines are measured at 20, 19 and 18; 17 is returned
        // without measuring.
        size -= 1;
        if (!(size > smallest))
            return size;
    }
}

} // namespace quillet::VerseSize
