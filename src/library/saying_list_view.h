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
// Rows are measured only as they come into view, so a long list opens and filters at once.
class SayingListView : public QTreeView {
    Q_OBJECT
public:
    SayingListView(SayingListModel& model, std::function<SayingRow(const Saying&)> makeRow, QWidget* parent = nullptr);

    SayingListModel& listModel() const { return model_; }
    // The row that has the live controls, if any, and its controls.
    QModelIndex activeRow() const { return active_; }
    SayingRowControls* activeControls() const;
    // Puts the live controls on the row (an invalid index takes them away).
    void setActiveRow(const QModelIndex& index);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) override;

private:
    // Whether the keyboard works in the list: the list or its current row's controls have the focus.
    bool keyboardIsHere() const;
    // After rows moved: the controls go to the row now under the pointer.
    void followPointer();

    SayingListModel& model_;
    std::function<SayingRow(const Saying&)> makeRow_;
    SayingRowDelegate* delegate_ = nullptr;
    QPersistentModelIndex active_;
    int measuredWidth_ = -1; // the viewport's width the rows were measured at
};

} // namespace quillet
