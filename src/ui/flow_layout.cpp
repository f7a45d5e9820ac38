/*
 * Arranges child items in wrapped rows, with the arithmetic kept apart from Qt's layout interface.
 * The static functions work on sizes alone: rows() does the breaking, and sizeThatFits() and
 * placements() both build on it, so the height reported for a width matches the positions given
 * out later. The QLayout overrides feed them the size hints of the visible items and turn the
 * results into whole pixels. The layout owns its items and deletes those it still holds when it is
 * destroyed.
 */
#include "ui/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

namespace quillet {

// Fills each row as far as it goes before starting the next. Widths 40, 50 and 30 with a spacing
// of 10 and a maximum of 100: 40 + 10 + 50 = 100 still fits, 100 + 10 + 30 = 140 doesn't, so the
// rows are {0, 1} and {2}.
QList<FlowLayout::Row> FlowLayout::rows(std::optional<double> maxWidth, const QList<QSizeF>& sizes, double spacing)
{
    QList<Row> rows;
    Row current;
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const double w = sizes[index].width();
        const double h = sizes[index].height();
        const bool empty = current.indices.isEmpty();
        const double trial = empty ? w : current.width + spacing + w;
        // An equal width still fits; a child too wide for an empty row stays there alone.
        if (maxWidth && trial > *maxWidth && !empty) {
            rows.append(current);
            current = Row();
        }
        current.width = current.indices.isEmpty() ? w : current.width + spacing + w;
        current.height = std::max(current.height, h);
        current.indices.append(int(index));
    }
    // The loop stores a row only when the next child breaks it, so the last row is still open
    // here.
    if (!sizes.isEmpty())
        rows.append(current);
    return rows;
}

QSizeF FlowLayout::sizeThatFits(std::optional<double> proposedWidth, const QList<QSizeF>& sizes, double spacing)
{
    const QList<Row> arranged = rows(proposedWidth, sizes, spacing);
    double width = 0;
    // A proposed width is returned as it is, even when the rows are narrower or a child overflows.
    if (proposedWidth) {
        width = *proposedWidth;
    } else {
        for (const Row& row : arranged)
            width = std::max(width, row.width);
    }
    double height = 0;
    for (const Row& row : arranged)
        height += row.height;
    // Without the check, no rows would give a height of minus one spacing.
    if (!arranged.isEmpty())
        height += spacing * double(arranged.size() - 1);
    return {width, height};
}

QList<QPointF> FlowLayout::placements(const QRectF& bounds, const QList<QSizeF>& sizes, double spacing)
{
    QList<QPointF> corners(sizes.size());
    double y = bounds.top();
    for (const Row& row : rows(bounds.width(), sizes, spacing)) {
        double x = bounds.left();
        for (int index : row.indices) {
            corners[index] = QPointF(x, y);
            x += sizes[index].width() + spacing;
        }
        y += row.height + spacing;
    }
    return corners;
}

FlowLayout::FlowLayout(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing)
{
    // The gaps are the layout's own; no style margins around the children.
    setContentsMargins(0, 0, 0, 0);
}

// Deleting an item doesn't delete its widget, which belongs to its parent widget.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

// Qt's interface wants whole pixels, while the arrangement uses the exact value: 6.5 is reported
// as 7 but laid out as 6.5.
int FlowLayout::spacing() const
{
    return int(std::lround(spacing_));
}

void FlowLayout::setSpacing(int spacing)
{
    spacing_ = spacing;
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
    invalidate();
}

int FlowLayout::count() const
{
    return int(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    const QMargins margins = contentsMargins();
    // Stops at zero when the margins take more than the width.
    const double inner = std::max(0, width - margins.left() - margins.right());
    const QSizeF size = sizeThatFits(inner, idealSizes(visibleItems()), spacing_);
    // Rounded up, so a fractional spacing can't make the layout a pixel too short.
    return int(std::ceil(size.height())) + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const
{
    const QMargins margins = contentsMargins();
    // With no width to break at, the ideal size is that of a single row.
    const QSizeF size = sizeThatFits(std::nullopt, idealSizes(visibleItems()), spacing_);
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height()))).grownBy(margins);
}

QSize FlowLayout::minimumSize() const
{
    // Any width will do (a child too wide overflows); the height follows heightForWidth.
    int tallest = 0;
    for (const QLayoutItem* item : visibleItems())
        tallest = std::max(tallest, item->sizeHint().height());
    return QSize(0, tallest).grownBy(contentsMargins());
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    // The hidden items are left out before the sizes are taken, so index i means the same child in
    // all three lists.
    const QList<QLayoutItem*> items = visibleItems();
    const QList<QSizeF> sizes = idealSizes(items);
    const QList<QPointF> corners = placements(QRectF(inner), sizes, spacing_);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setGeometry(QRect(corners[i].toPoint(), sizes[i].toSize()));
}

QList<QLayoutItem*> FlowLayout::visibleItems() const
{
    QList<QLayoutItem*> visible;
    for (QLayoutItem* item : items_) {
        // An item reports itself empty while its widget is hidden.
        if (!item->isEmpty())
            visible.append(item);
    }
    return visible;
}

QList<QSizeF> FlowLayout::idealSizes(const QList<QLayoutItem*>& items)
{
    QList<QSizeF> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items)
        sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

} // namespace quillet
