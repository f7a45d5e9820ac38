#include "saying_list_view.h"

#include "library/list_accessible.h"
#include "library/saying_list_model.h"
#include "library/saying_row_delegate.h"

#include "ui/keyboard_menus.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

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
    // Per-row scrolling lets the view measure only the rows it shows; the wheel adds the pixels
    // into the top row (`within_`): every row is drawn, placed and found that far up.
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

    connect(this, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (!keysWorkHere())
            setActiveRow(index);
    });
    const auto later = [this] { QTimer::singleShot(0, this, &SayingListView::followPointer); };
    connect(&model_, &QAbstractItemModel::layoutChanged, this, later);
    connect(&model_, &QAbstractItemModel::modelReset, this, later);
    connect(&model_, &QAbstractItemModel::rowsInserted, this, later);
    connect(&model_, &QAbstractItemModel::rowsRemoved, this, later);
    // The scroll bar, the keyboard or a new search moved the list: from the top of a row again.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int top) {
        if (!placing_ && within_ != 0)
            place(top, 0);
    });
    connect(&model_, &SayingListModel::queryChanged, this, [this] { place(0, 0); });
    // The keys went on to the live controls, in the middle of a row that may be taller than the
    // list: they come into view (a click on them leaves the list where it is).
    followFocus_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const SayingRowControls* controls = activeControls();
        if (!controls || !controls->isAncestorOf(now) || QGuiApplication::mouseButtons() != Qt::NoButton)
            return;
        const QRect at = controls->geometry();
        if (!viewport()->rect().contains(at))
            scrollByPixels(at.center().y() - viewport()->rect().center().y());
    });
}

SayingListView::~SayingListView()
{
    disconnect(followFocus_);
}

bool SayingListView::nearView(int row) const
{
    const QModelIndex last = indexAt(QPoint(0, viewport()->height() - 1));
    return row >= verticalScrollBar()->value() - 1 && row <= (last.isValid() ? last.row() : model_.rowCount() - 1) + 1;
}

int SayingListView::rowHeightAt(int row) const
{
    return rowHeight(model_.index(row, 0));
}

void SayingListView::place(int top, int within)
{
    const bool moved = top != verticalScrollBar()->value() || within != within_;
    within_ = within;
    placing_ = true;
    verticalScrollBar()->setValue(top);
    placing_ = false;
    if (moved) {
        updateEditorGeometries();
        viewport()->update();
        // Another row may now lie under a pointer that did not move.
        if (viewport()->underMouse())
            QTimer::singleShot(0, this, &SayingListView::followPointer);
    }
}

void SayingListView::scrollByPixels(int dy)
{
    const int rows = model_.rowCount();
    if (rows == 0) {
        place(0, 0);
        return;
    }
    const int visible = viewport()->height();
    int top = std::clamp(verticalScrollBar()->value(), 0, rows - 1);
    int within = within_ + dy;
    // Up past the top row's top: the rows above come in.
    while (within < 0 && top > 0)
        within += rowHeightAt(--top);
    within = std::max(within, 0);
    // Down past the top row's bottom: the next row is the top one.
    while (top + 1 < rows && within >= rowHeightAt(top))
        within -= rowHeightAt(top++);
    // Never past the end: the last row's bottom stays at the list's bottom edge, or lower.
    int below = 0;
    for (int row = top; row < rows && below < within + visible; ++row)
        below += rowHeightAt(row);
    if (below < within + visible) {
        within = below - visible;
        while (within < 0 && top > 0)
            within += rowHeightAt(--top);
        within = std::max(within, 0);
    }
    place(top, within);
}

QRect SayingListView::visualRect(const QModelIndex& index) const
{
    const QRect rect = QTreeView::visualRect(index);
    return rect.isValid() ? rect.translated(0, -within_) : rect;
}

QModelIndex SayingListView::indexAt(const QPoint& point) const
{
    return QTreeView::indexAt(point + QPoint(0, within_));
}

void SayingListView::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    if (within_ != 0) {
        if (hint == EnsureVisible && index.isValid() && nearView(index.row())) {
            const QRect row = visualRect(index);
            const QRect area = viewport()->rect();
            // A row in view stays where it is; of a row taller than the list, any part in view will do.
            if (area.contains(row) || (row.height() > area.height() && row.intersects(area)))
                return;
            // A row partly in view or just past an edge (the keys went on from a row read by
            // pixels) comes in by pixels: counted in rows from a tall row's top, it would stay hidden.
            scrollByPixels(row.top() < area.top() ? row.top() - area.top()
                                                  : std::min(row.bottom() - area.bottom(), row.top() - area.top()));
            return;
        }
        place(verticalScrollBar()->value(), 0);
    }
    QTreeView::scrollTo(index, hint);
}

QModelIndex SayingListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex next = QTreeView::moveCursor(action, modifiers);
    // A page from a row taller than the list ends in that row again: it goes on to the next one.
    if (next == currentIndex() && (action == MovePageDown || action == MovePageUp))
        return QTreeView::moveCursor(action == MovePageDown ? MoveDown : MoveUp, modifiers);
    return next;
}

void SayingListView::doItemsLayout()
{
    QTreeView::doItemsLayout();
    // The rows may have changed height: the list still ends at its bottom edge.
    if (within_ != 0)
        scrollByPixels(0);
}

void SayingListView::paintEvent(QPaintEvent* event)
{
    if (within_ == 0) {
        QTreeView::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    painter.translate(0, -within_);
    drawTree(&painter, event->region().translated(0, within_));
}

int SayingListView::notch()
{
    // As many lines of a saying as the desktop asks.
    return QApplication::wheelScrollLines() * QFontMetrics(SayingRowDelegate::textFont()).lineSpacing();
}

void SayingListView::wheelEvent(QWheelEvent* event)
{
    int dy = -event->pixelDelta().y();
    if (dy == 0)
        dy = -event->angleDelta().y() * notch() / 120; // a notch is 120
    if (dy == 0 || event->modifiers() != Qt::NoModifier) {
        QTreeView::wheelEvent(event);
        return;
    }
    const int top = verticalScrollBar()->value();
    const int within = within_;
    scrollByPixels(dy);
    // At either end, the wheel goes on to what holds the list.
    event->setAccepted(top != verticalScrollBar()->value() || within != within_);
}

bool SayingListView::focusNextPrevChild(bool next)
{
    // Tab goes on to the controls of the row the keys are on, not of the row under the pointer.
    if (next && hasFocus() && currentIndex().isValid()) {
        keys_ = true;
        setActiveRow(currentIndex());
    }
    return QTreeView::focusNextPrevChild(next);
}

void SayingListView::keyPressEvent(QKeyEvent* event)
{
    keys_ = true;
    // Within a current row taller than the list, the keys move the rows by pixels until the row's
    // end (or its start) is in view; only then do they go on to the next row (or the one before).
    const QModelIndex current = currentIndex();
    const bool down = event->key() == Qt::Key_Down || event->key() == Qt::Key_PageDown;
    const bool up = event->key() == Qt::Key_Up || event->key() == Qt::Key_PageUp;
    if ((down || up) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && current.isValid() &&
        nearView(current.row())) {
        const QRect row = visualRect(current);
        const QRect area = viewport()->rect();
        const int line = QFontMetrics(SayingRowDelegate::textFont()).lineSpacing();
        const int step = (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up)
                             ? notch()
                             : std::max(area.height() - line, 1); // a page keeps a line in view
        const int dy = down ? std::min(step, row.bottom() - area.bottom()) : std::max(-step, row.top() - area.top());
        if (row.intersects(area) && (down ? dy > 0 : dy < 0)) {
            scrollByPixels(dy);
            event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(event);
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

bool SayingListView::focusInControls() const
{
    const SayingRowControls* controls = activeControls();
    return controls && controls->isAncestorOf(QApplication::focusWidget());
}

bool SayingListView::keysWorkHere() const
{
    return focusInControls() || (keys_ && hasFocus());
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
    if (focusInControls()) {
        // The rows moved under the keys: their row comes into view wherever it went, controls and all.
        scrollTo(active_);
    } else if (keysWorkHere()) {
        setActiveRow(currentIndex());
        scrollTo(currentIndex());
    } else if (viewport()->rect().contains(at) && viewport()->underMouse())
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
    // The pointer moved: its row may have the controls again, until the keys work here again.
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::HoverMove) {
        const QPoint at = static_cast<QSinglePointEvent*>(event)->globalPosition().toPoint();
        if (at != pointerAt_) {
            pointerAt_ = at;
            keys_ = false;
        }
    }
    if (event->type() == QEvent::Leave) {
        // The pointer left the list; the keyboard's row keeps the controls.
        setActiveRow(keyboardIsHere() ? currentIndex() : QModelIndex());
    }
    return QTreeView::viewportEvent(event);
}

void SayingListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (hasFocus() && (keys_ || !viewport()->underMouse()))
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
    KeyboardMenus::startOnFirstItemFromKeys(menu);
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
