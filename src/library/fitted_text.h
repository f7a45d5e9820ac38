#pragma once

#include "ui/symbol_icon.h"

#include <QFont>
#include <QList>
#include <QString>

namespace quillet {

class WrappingText;

// Texts that come from other people's files (names, senders, about texts, lines) may be of any
// length. A fitted text is shown as plain text, wraps at whatever width its place gives it and
// never asks for more, and stops after `maxLines` lines with "…"; so a name of ten thousand
// characters or a line of a hundred kilobytes cannot widen or lengthen a window past the screen.
WrappingText* fittedText(const QString& text, const QFont& font, PaletteColor color, int maxLines);

// The text as it shows in the font at the width in at most `maxLines` lines: the whole text when it
// fits, else its start with "…" ending the last line.
QString shortened(const QString& text, const QFont& font, int width, int maxLines);

// Where a text breaks into lines in the font at the width (at word boundaries, or anywhere in a
// word too long for a line), stopping after `maxLines` lines. The text's own line breaks must be
// QChar::LineSeparator.
struct WrappedLines {
    struct Line {
        int start = 0;
        int length = 0;
    };
    QList<Line> lines;
    bool more = false; // text follows the last line
};
WrappedLines wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines);

// The text cut to at most `limit` characters (never inside a surrogate pair) and ended with
// "…" when it was cut: enough for any number of lines a view shows, without laying out the rest.
QString clipped(const QString& text, qsizetype limit);

} // namespace quillet
