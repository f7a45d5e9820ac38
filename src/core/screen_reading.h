#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace quillet::ScreenReading {

// One line of text read off the screen.
struct Line {
    qint64 id = 0; // given by whoever read the lines
    QString text;
    double top = 0; // smaller is higher up
    double height = 0;

    friend bool operator==(const Line&, const Line&) = default;
};

// The lines with text, top to bottom; lines at the same height keep their order.
QList<Line> ordered(const QList<Line>& lines);

// Whether a line is page furniture (handles, tags, single words, times and counters) rather
// than running text.
bool isFurniture(const QString& text);

// The ids of the lines that probably make up the saying: running text at least 70 % as tall as
// its tallest line.
QSet<qint64> likely(const QList<Line>& lines);

// The chosen lines joined in reading order, words hyphenated across lines joined back.
QString saying(const QList<Line>& lines, const QSet<qint64>& chosen);

// The first "@name" among the lines, without the at sign; empty when there is none.
QString handle(const QList<Line>& lines);

} // namespace quillet::ScreenReading
