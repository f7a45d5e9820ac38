#include "saying_list_view.h"

#include "library/list_accessible.h"
#include "library/saying_list_model.h"
#include "library/saying_row_delegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QTimer>

namespace quillet {

SayingListView::SayingListView(SayingListModel& model, std::function<SayingRow(const Saying&)> makeRow, QWidget* parent)
    : QTreeView(parent), model_(model), makeRow_(std::move(makeRow))
{
    setObjectName(QStringLiteral("sayingList"));
    makeListAccessible(this);
    setAccessibleName(tr("Your sayings"));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(false);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Per-row scrolling lets the view measure only the rows it shows.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setAllColumnsShowFocus(true);
    viewport()->setBackgroundRole(QPalette::Window);
    setAutoFillBackground(false);
    delegate_ = new SayingRowDelegate(this, makeRow_);
    setItemDelegate(delegate_);
    setModel(&model_);
    header()->setStretchLastSection(true);

    connect(this, &QAbstractItemView::entered, this, &SayingListView::setActiveRow);
    const auto later = [this] { QTimer::singleShot(0, this, &SayingListView::followPointer); };
    connect(&model_, &QAbstractItemModel::layoutChanged, this, later);
    connect(&model_, &QAbstractItemModel::modelReset, this, later);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, later);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, later);
}

SayingRowControls* SayingListView::activeControls() const
{
    return active_.isValid() ? qobject_cast<SayingRowControls*>(indexWidget(active_)) : nullptr;
}

void SayingListView::setActiveRow(const QModelIndex& index)
{
    if (index == active_ && (!index.isValid() || isPersistentEditorOpen(index)))
        return;
    if (active_.isValid() && isPersistentEditorOpen(active_))
        closePersistentEditor(active_);
    active_ = index;
    if (index.isValid())
        openPersistentEditor(index);
}

bool SayingListView::keyboardIsHere() const
{
    if (hasFocus())
        return true;
    // Tab went on from the list to the live controls of its current row.
    const SayingRowControls* controls = activeControls();
    return controls && controls->isAncestorOf(QApplication::focusWidget());
}

void SayingListView::followPointer()
{
    const QPoint at = viewport()->mapFromGlobal(QCursor::pos());
    if (viewport()->rect().contains(at) && viewport()->underMouse())
        setActiveRow(indexAt(at));
    else if (keyboardIsHere())
        setActiveRow(currentIndex());
    else
        setActiveRow({});
    // Rows that moved tell of no change, yet the saying may have: the controls show it as it is.
    if (SayingRowControls* controls = activeControls())
        itemDelegate()->setEditorData(controls, active_);
}

bool SayingListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        // The pointer left the list; the keyboard's row keeps the controls.
        setActiveRow(keyboardIsHere() ? currentIndex() : QModelIndex());
    }
    return QTreeView::viewportEvent(event);
}

void SayingListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (hasFocus() && !viewport()->underMouse())
        setActiveRow(current);
}

void SayingListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    QTreeView::dataChanged(topLeft, bottomRight, roles);
    // The live controls show the saying as it is now.
    if (active_.isValid() && active_.row() >= topLeft.row() && active_.row() <= bottomRight.row()) {
        if (QWidget* controls = indexWidget(active_))
            itemDelegate()->setEditorData(controls, active_);
    }
}

void SayingListView::contextMenuEvent(QContextMenuEvent* event)
{
    const QModelIndex index =
        event->reason() == QContextMenuEvent::Mouse ? indexAt(event->pos()) : currentIndex(); // viewport coordinates
    if (!index.isValid())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    makeRow_(model_.sayingAt(index.row())).addMenuItems(*menu);
    const QPoint at = event->reason() == QContextMenuEvent::Mouse ? event->globalPos()
                                                                  : viewport()->mapToGlobal(visualRect(index).center());
    menu->popup(at);
    event->accept();
}

void SayingListView::scrollContentsBy(int dx, int dy)
{
    QTreeView::scrollContentsBy(dx, dy);
    // The wheel brings another row under a pointer that did not move.
    if (viewport()->underMouse())
        QTimer::singleShot(0, this, &SayingListView::followPointer);
}

void SayingListView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    // Rows wrap at the width, so a new width means new heights. The viewport is already at its
    // new size here, whether the list itself changed size or the scroll bar came or went (when
    // the filter shows fewer rows or more), so the width is compared with the one last seen.
    if (viewport()->width() != measuredWidth_) {
        measuredWidth_ = viewport()->width();
        scheduleDelayedItemsLayout();
    }
}

} // namespace quillet
