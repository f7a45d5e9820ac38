#pragma once

#include "library/saying_row.h"

#include <QPersistentModelIndex>
#include <QTreeView>

#include <functional>

namespace quillet {

class SayingListModel;
class SayingRowDelegate;

// The library's list: one drawn row per saying, the live controls only on the row under the
// pointer (or, from the keyboard, on the current row), and the row's menu as its context menu.
// Rows are measured only as they come into view, so a long list opens and filters at once. The
// scroll bar goes a row at a time (that needs no heights but those in view), while the wheel
// moves the rows by pixels, into the top row as well: a saying taller than the list can be read
// to its end. So do the arrow and page keys on a current row taller than the list, before they
// move on to the next row.
class SayingListView : public QTreeView {
    Q_OBJECT
public:
    SayingListView(SayingListModel& model, std::function<SayingRow(const Saying&)> makeRow, QWidget* parent = nullptr);
    ~SayingListView() override;

    SayingListModel& listModel() const { return model_; }
    // The row that has the live controls, if any, and its controls.
    QModelIndex activeRow() const { return active_; }
    SayingRowControls* activeControls() const;
    // Puts the live controls on the row (an invalid index takes them away).
    void setActiveRow(const QModelIndex& index);

    QRect visualRect(const QModelIndex& index) const override;
    QModelIndex indexAt(const QPoint& point) const override;
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    void doItemsLayout() override;
    // Moves the rows by the pixels (up the screen when positive), as far as there are rows.
    void scrollByPixels(int dy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

private:
    // Whether the keyboard works in the list: the list or its current row's controls have the focus.
    bool keyboardIsHere() const;
    // Whether the current row's controls have the focus.
    bool focusInControls() const;
    // Whether the keys work in the list now: its row's controls have the focus, or the list has it
    // and the keys were used since the pointer last moved. The pointer's row gets the controls
    // only while they do not.
    bool keysWorkHere() const;
    // After rows moved: the controls go to the row now under the pointer.
    void followPointer();
    // Shows the rows from `top`, that row's first `within` pixels above the list's top edge.
    void place(int top, int within);
    int rowHeightAt(int row) const;
    // Whether the row is in view or next to a row in view. Only such rows are placed in pixels: a
    // row further off would be measured from the top row on, with every row between.
    bool nearView(int row) const;
    // How far a wheel's notch moves the rows.
    static int notch();

    SayingListModel& model_;
    std::function<SayingRow(const Saying&)> makeRow_;
    SayingRowDelegate* delegate_ = nullptr;
    QPersistentModelIndex active_;
    // Follows the keyboard focus into the live controls; let go before the view is taken apart,
    // as a view that has the focus hands it on while QWidget's destructor runs.
    QMetaObject::Connection followFocus_;
    int measuredWidth_ = -1; // the viewport's width the rows were measured at
    int within_ = 0;         // how far the top row reaches above the list's top edge, in pixels
    bool placing_ = false;
    bool keys_ = false;  // the keys were used in the list since the pointer last moved
    QPoint pointerAt_;   // where the pointer was last seen moving over the list
};

} // namespace quillet
