#pragma once

#include <QFont>
#include <QPointF>
#include <QString>
#include <QTextLayout>

class QPainter;

namespace quillet {

// A block of text on a picture card, shown as it stands (never as markup): wrapped to a column
// of the given width from its top, `spacing` between lines, in the font and the painter's pen.
// It can be cut to a number of lines or a height; the last line kept then ends with "…".
class CardText {
public:
    CardText(const QString& text, const QFont& font, double width, double spacing = 0);
    CardText(const CardText&) = delete;
    CardText& operator=(const CardText&) = delete;

    // Every line the text needs at the width, and the height of the lines shown.
    int lineCount() const { return layout_.lineCount(); }
    double height() const { return height_; }

    // Shows at most `lines` lines (at least one).
    void limitLines(int lines);
    // Shows only the lines that fit in the height (at least one).
    void limit(double maxHeight);

    void draw(QPainter& painter, QPointF at) const;

private:
    void show(int lines);

    QTextLayout layout_;
    QFont font_;
    double width_;
    double height_ = 0;
    int shownLines_ = 0;
};

} // namespace quillet
