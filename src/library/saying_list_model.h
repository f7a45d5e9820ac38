#pragma once

#include "core/saying.h"
#include "library/visible_sayings.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace quillet {

class SayingStore;

// The library's list: the store's sayings that pass the filter and the search, most loved first,
// as copies. It follows the store at once; a change that keeps the rows in place updates only
// the rows that differ, a reordering keeps the rows the view holds on to, and one saying added
// or removed is one row inserted or removed, so the view keeps its place.
class SayingListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { sayingRole = Qt::UserRole + 1 };

    explicit SayingListModel(SayingStore& store, QObject* parent = nullptr);

    VisibleSayings::Filter filter() const { return filter_; }
    void setFilter(VisibleSayings::Filter filter);
    const QString& search() const { return search_; }
    void setSearch(const QString& search);

    const QList<Saying>& sayings() const { return visible_; }
    const Saying& sayingAt(int row) const { return visible_.at(row); }
    std::optional<int> rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    // Display: the saying's text; accessible text: the text and its details; sayingRole: the Saying.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Lists the store's sayings again.
    void refresh();

signals:
    // The filter or the search changed what is listed (the view starts from the top).
    void queryChanged();

private:
    void reset(QList<Saying> next);
    QList<Saying> listed();

    SayingStore& store_;
    VisibleSayings::Filter filter_ = VisibleSayings::Filter::all;
    QString search_;
    QList<Saying> visible_;
    VisibleSayings::SearchTexts texts_;
};

} // namespace quillet
