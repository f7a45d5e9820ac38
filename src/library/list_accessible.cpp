#include "library/list_accessible.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QHeaderView>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <QVariant>
#include <QWindow>

#include <mutex>

namespace quillet {

namespace {

constexpr const char* listProperty = "quilletAccessibleList";

// A list being taken apart is no tree view any more (QWidget's destructor runs last), though it
// still carries the mark: it is no list then.
bool isList(const QObject* object)
{
    return qobject_cast<const QTreeView*>(object) && object->property(listProperty).toBool();
}

QString rowText(const QModelIndex& index)
{
    const QVariant accessible = index.data(Qt::AccessibleTextRole);
    return accessible.isValid() ? accessible.toString() : index.data(Qt::DisplayRole).toString();
}

// One row of the list. It stays with its row as rows come, go or move (its index follows the
// row), and goes when its row does.
class RowAccessible : public QAccessibleInterface {
public:
    RowAccessible(QTreeView* view, const QModelIndex& index) : view_(view), index_(index) {}

    bool isValid() const override { return view_ && index_.isValid(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }

    QModelIndex index() const { return index_; }
    const QTreeView* view() const { return view_; }

    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_); }
    int childCount() const override { return controls() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        QWidget* shown = controls();
        return index == 0 && shown ? QAccessible::queryAccessibleInterface(shown) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        QWidget* shown = controls();
        return shown && child && child->object() == shown ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* shown = child(0);
        return shown && shown->rect().contains(x, y) ? shown : nullptr;
    }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name:
            return rowText(index_);
        case QAccessible::Description:
            return index_.data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect row = view_->visualRect(index_);
        return {view_->viewport()->mapToGlobal(row.topLeft()), row.size()};
    }

    QAccessible::Role role() const override { return QAccessible::ListItem; }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const bool shown = view_->isVisible() && view_->visualRect(index_).intersects(view_->viewport()->rect());
        state.invisible = !shown;
        state.offscreen = !shown;
        state.focusable = view_->focusPolicy() != Qt::NoFocus;
        state.focused = view_->hasFocus() && view_->currentIndex() == index_;
        return state;
    }

private:
    QWidget* controls() const { return isValid() ? view_->indexWidget(index_) : nullptr; }

    QPointer<QTreeView> view_;
    QPersistentModelIndex index_;
};

// The list: first the hidden header, as in Qt's own element for a tree (the view tells of the
// current row by that count), then a child per row. It may be made before the view has its model
// (naming the view makes it), so it takes up the view's model whenever it is asked about rows.
class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::List) {}
    ~ListAccessible() override
    {
        stopWatching();
        for (const QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
    }

    QTreeView* view() const { return static_cast<QTreeView*>(widget()); }

    int childCount() const override { return 1 + rowCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(view()->header());
        const int row = index - 1;
        if (row < 0 || row >= rowCount())
            return nullptr;
        if (const auto known = rows_.constFind(row); known != rows_.cend())
            return QAccessible::accessibleInterface(*known);
        auto* element = new RowAccessible(view(), view()->model()->index(row, 0, view()->rootIndex()));
        rows_.insert(row, QAccessible::registerAccessibleInterface(element));
        return element;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == view()->header())
            return 0;
        const auto* row = dynamic_cast<const RowAccessible*>(child);
        if (!row || row->view() != view() || !row->isValid() || row->index().model() != watched_)
            return -1;
        return row->index().row() + 1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint at = view()->viewport()->mapFromGlobal(QPoint(x, y));
        const QModelIndex index = view()->indexAt(at);
        return index.isValid() ? child(index.row() + 1) : nullptr;
    }
    QAccessibleInterface* focusChild() const override
    {
        const QModelIndex current = view()->currentIndex();
        return view()->hasFocus() && current.isValid() ? child(current.row() + 1) : nullptr;
    }

    // The row a widget shown on the view stands on.
    QAccessibleInterface* rowUnder(const QWidget* shown) const
    {
        const QModelIndex at = view()->indexAt(shown->geometry().center());
        if (at.isValid() && view()->indexWidget(at) == shown)
            return child(at.row() + 1);
        // Not placed yet: the row it was opened on.
        for (int row = 0; row < rowCount(); ++row) {
            if (view()->indexWidget(view()->model()->index(row, 0, view()->rootIndex())) == shown)
                return child(row + 1);
        }
        return nullptr;
    }

private:
    int rowCount() const
    {
        watch();
        return watched_ ? watched_->rowCount(view()->rootIndex()) : 0;
    }

    // Hears of the rows' changes from the view's model, whichever it has now.
    void watch() const
    {
        QAbstractItemModel* model = view()->model();
        if (model == watched_)
            return;
        stopWatching();
        for (const QAccessible::Id id : std::as_const(rows_))
            QAccessible::deleteAccessibleInterface(id);
        rows_.clear();
        watched_ = model;
        if (!model)
            return;
        const auto follow = [this] { followRows(); };
        changes_ = {
            QObject::connect(model, &QAbstractItemModel::modelReset, view(), follow),
            QObject::connect(model, &QAbstractItemModel::layoutChanged, view(), follow),
            QObject::connect(model, &QAbstractItemModel::rowsInserted, view(), follow),
            QObject::connect(model, &QAbstractItemModel::rowsRemoved, view(), follow),
            QObject::connect(model, &QAbstractItemModel::rowsMoved, view(), follow),
        };
    }

    void stopWatching() const
    {
        for (const QMetaObject::Connection& change : std::as_const(changes_))
            QObject::disconnect(change);
        changes_.clear();
    }

    // Rows came, went or moved: each row's element stays with its row, now found at the row's new
    // place, and the elements of rows gone go too.
    void followRows() const
    {
        QHash<int, QAccessible::Id> placed;
        placed.reserve(rows_.size());
        for (const QAccessible::Id id : std::as_const(rows_)) {
            const auto* row = static_cast<RowAccessible*>(QAccessible::accessibleInterface(id));
            if (row && row->isValid())
                placed.insert(row->index().row(), id);
            else
                QAccessible::deleteAccessibleInterface(id);
        }
        rows_ = std::move(placed);
    }

    mutable QPointer<QAbstractItemModel> watched_;
    mutable QList<QMetaObject::Connection> changes_;
    mutable QHash<int, QAccessible::Id> rows_;
};

// A widget the view shows on a row: a group under that row, its controls inside.
class RowControlsAccessible : public QAccessibleWidget {
public:
    explicit RowControlsAccessible(QWidget* controls) : QAccessibleWidget(controls, QAccessible::Grouping) {}

    QAccessibleInterface* parent() const override
    {
        QWidget* view = widget()->parentWidget() ? widget()->parentWidget()->parentWidget() : nullptr;
        auto* list = isList(view) ? static_cast<ListAccessible*>(QAccessible::queryAccessibleInterface(view)) : nullptr;
        if (QAccessibleInterface* row = list ? list->rowUnder(widget()) : nullptr)
            return row;
        return QAccessibleWidget::parent();
    }
};

QAccessibleInterface* listFactory(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    if (isList(object))
        return new ListAccessible(static_cast<QTreeView*>(object));
    // The controls of a row are children of the view's viewport.
    auto* widget = static_cast<QWidget*>(object);
    QWidget* viewport = widget->parentWidget();
    if (viewport && isList(viewport->parentWidget()) &&
        static_cast<QTreeView*>(viewport->parentWidget())->viewport() == viewport)
        return new RowControlsAccessible(widget);
    return nullptr;
}

} // namespace

void makeListAccessible(QTreeView* view)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(listFactory); });
    view->setProperty(listProperty, true);
}

} // namespace quillet
