#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace quillet {

// Wraps its children into rows like words in a line of text: each child at its ideal size (its
// size hint), left to right, a new row when the next child would pass the width. Rows are
// top-aligned; `spacing` is the gap between neighbours and between rows. A child wider than the
// width sits alone on its row and overflows. Hidden children take no room.
//
// The arrangement is computed by the pure functions below, which the layout calls on every pass
// (nothing is cached).
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    struct Row {
        QList<int> indices; // positions of the row's children in the child list
        double width = 0;   // the children's widths and one spacing between each two neighbours
        double height = 0;  // the tallest child's height

        friend bool operator==(const Row&, const Row&) = default;
    };

    // The rows for children of the given ideal sizes; no width means unbounded.
    static QList<Row> rows(std::optional<double> maxWidth, const QList<QSizeF>& sizes, double spacing);
    // The size the arrangement takes: the proposed width when given, else the widest row's; the
    // rows' heights with one spacing between each two rows. 0 by 0 with no children.
    static QSizeF sizeThatFits(std::optional<double> proposedWidth, const QList<QSizeF>& sizes, double spacing);
    // The top-left corner of every child, in child order, within the granted bounds.
    static QList<QPointF> placements(const QRectF& bounds, const QList<QSizeF>& sizes, double spacing);

    explicit FlowLayout(double spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    double flowSpacing() const { return spacing_; }

    int spacing() const override;
    void setSpacing(int spacing) override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> visibleItems() const;
    static QList<QSizeF> idealSizes(const QList<QLayoutItem*>& items);

    double spacing_;
    QList<QLayoutItem*> items_;
};

} // namespace quillet
