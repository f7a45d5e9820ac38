/*
 * Keeps a filtered, ordered copy of the store's sayings and announces each change to it with the
 * narrowest model signal that fits. A change in the store runs refresh(), which compares the old
 * copy with a newly computed list and tries the cases in order, from rows in place to a full
 * reset. A new filter or search skips that comparison and resets at once. Rows are matched by id,
 * so the comparisons count on ids being unique in the list.
 */
#include "saying_list_model.h"

#include "core/saying_store.h"
#include "library/saying_row.h"

#include <QHash>

namespace quillet {

namespace {

// Compares ids and their order, not content: lists that differ only in a saying's text count as
// the same here, and refresh() then looks for the edited rows itself.
bool sameIDs(const QList<Saying>& a, const QList<Saying>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].id != b[i].id)
            return false;
    }
    return true;
}

// The row at which `longer` holds one saying more than `shorter`, the rest in the same order.
std::optional<qsizetype> oneMore(const QList<Saying>& longer, const QList<Saying>& shorter)
{
    if (longer.size() != shorter.size() + 1)
        return std::nullopt;
    // With A B X C against A B C, the first loop stops at 2, the second finds C one place further
    // on, and the result is 2. If the extra saying is last, the second loop has nothing to check.
    qsizetype at = 0;
    while (at < shorter.size() && longer[at].id == shorter[at].id)
        ++at;
    for (qsizetype i = at; i < shorter.size(); ++i) {
        if (longer[i + 1].id != shorter[i].id)
            return std::nullopt;
    }
    return at;
}

} // namespace

SayingListModel::SayingListModel(SayingStore& store, QObject* parent) : QAbstractListModel(parent), store_(store)
{
    visible_ = listed();
    connect(&store_, &SayingStore::sayingsChanged, this, &SayingListModel::refresh);
}

void SayingListModel::setFilter(VisibleSayings::Filter filter)
{
    if (filter == filter_)
        return;
    filter_ = filter;
    // The rows are replaced before queryChanged goes out, so whoever scrolls to the top in answer
    // already finds the new list.
    reset(listed());
    emit queryChanged();
}

void SayingListModel::setSearch(const QString& search)
{
    if (search == search_)
        return;
    // Must be worked out before search_ is overwritten. Different texts may come to the same
    // query; then the new text is kept for search(), but no row changes and no signal is sent.
    const bool sameQuery = VisibleSayings::query(search) == VisibleSayings::query(search_);
    search_ = search;
    if (sameQuery)
        return;
    reset(listed());
    emit queryChanged();
}

QList<Saying> SayingListModel::listed()
{
    return VisibleSayings::visible(store_.sayings(), filter_, search_, &texts_);
}

// The row counts within the filtered list, so a saying that the filter or search hides gives none.
std::optional<int> SayingListModel::rowOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < visible_.size(); ++i) {
        if (visible_[i].id == id)
            return int(i);
    }
    return std::nullopt;
}

int SayingListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(visible_.size());
}

QVariant SayingListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= visible_.size())
        return {};
    const Saying& saying = visible_[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return saying.text;
    case Qt::AccessibleTextRole:
        return saying.text;
    case Qt::AccessibleDescriptionRole:
        return SayingRow::meta(saying);
    case sayingRole:
        return QVariant::fromValue(saying);
    default:
        return {};
    }
}

void SayingListModel::refresh()
{
    QList<Saying> next = listed();
    if (sameIDs(next, visible_)) {
        // Rows in place: tell the view about the ones that changed, one by one (a range would
        // have it measure every row between them again).
        for (qsizetype i = 0; i < next.size(); ++i) {
            if (!(next[i] == visible_[i])) {
                visible_[i] = next[i];
                emit dataChanged(index(int(i)), index(int(i)));
            }
        }
        return;
    }
    if (const std::optional<qsizetype> at = oneMore(next, visible_)) {
        beginInsertRows({}, int(*at), int(*at));
        visible_ = std::move(next);
        endInsertRows();
        return;
    }
    // The same test with the lists swapped: what the old list has over the new one is the removed
    // row.
    if (const std::optional<qsizetype> at = oneMore(visible_, next)) {
        beginRemoveRows({}, int(*at), int(*at));
        visible_ = std::move(next);
        endRemoveRows();
        return;
    }
    if (next.size() == visible_.size()) {
        QHash<QUuid, int> rows;
        rows.reserve(next.size());
        for (qsizetype i = 0; i < next.size(); ++i)
            rows.insert(next[i].id, int(i));
        bool sameSayings = true;
        for (const Saying& saying : std::as_const(visible_))
            sameSayings = sameSayings && rows.contains(saying.id);
        if (sameSayings) {
            // Reordered (a rating changed): the view keeps the rows it holds.
            emit layoutAboutToBeChanged();
            // Each persistent index is moved to the row its saying has now. visible_ must still be
            // in the old order here, since old.row() is looked up in it: going from A B C to B A
            // C, an index on row 0 finds A, and rows gives 1.
            const QModelIndexList before = persistentIndexList();
            QModelIndexList after;
            after.reserve(before.size());
            for (const QModelIndex& old : before)
                after.append(index(rows.value(visible_[old.row()].id)));
            visible_ = std::move(next);
            changePersistentIndexList(before, after);
            emit layoutChanged();
            return;
        }
    }
    // Left for here are changes such as several sayings added at once, or one gone and another
    // come.
    reset(std::move(next));
}

void SayingListModel::reset(QList<Saying> next)
{
    beginResetModel();
    visible_ = std::move(next);
    endResetModel();
}

} // namespace quillet
