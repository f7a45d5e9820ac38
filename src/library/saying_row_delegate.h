#pragma once

#include "library/saying_row.h"

#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QTextLayout;

namespace quillet {

// Draws the library's rows: the saying's text in the serif face (secondary while it rests), the
// details line under it, and on the right the stars, the rest or wake button and the "More"
// button as pictures. The row under the pointer gets the live controls (SayingRowControls) on
// top of those pictures, in the same place.
class SayingRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Row padding and the gap between the text and the controls.
    static constexpr int leading = 16;
    static constexpr int trailing = 12;
    static constexpr int vertical = 9;
    static constexpr int textGap = 28;
    static constexpr int lineGap = 3;

    // `makeRow` gives the row, with its actions, for a saying.
    SayingRowDelegate(QAbstractItemView* view, std::function<SayingRow(const Saying&)> makeRow);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Where the controls sit in a row's rectangle.
    static QRect controlsRect(const QRect& row);

    static QFont textFont();
    static QFont metaFont();

protected:
    // Escape goes on from the controls to the window, as it does from the list.
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    int textWidth() const;
    QImage symbol(const QString& name, double side, const QColor& color, qreal ratio) const;
    void paintControls(QPainter* painter, const QRect& rect, const Saying& saying, const QPalette& palette,
                       qreal ratio) const;

    QAbstractItemView* view_;
    std::function<SayingRow(const Saying&)> makeRow_;
    mutable QHash<QString, QImage> symbols_; // drawn symbols by name, size, colour and ratio
};

} // namespace quillet
