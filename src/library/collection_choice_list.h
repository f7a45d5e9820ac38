#pragma once

#include "core/saying.h"

#include <QListWidget>
#include <QSet>
#include <QUuid>

namespace quillet {

// The sayings a collection can be made of, one row each: a mark (filled when the saying is
// chosen, an empty circle when it is left out), the saying on at most three lines and its credit.
// Clicking a row, or Space on it, toggles it. Rows are painted, not widgets, so thousands stay
// quick; each is a checkable item, checked while chosen, for assistive technologies.
class CollectionChoiceList : public QListWidget {
    Q_OBJECT

public:
    explicit CollectionChoiceList(QWidget* parent = nullptr);

    // Shows the sayings, in order, those in `leftOut` unchecked.
    void show(const QList<Saying>& sayings, const QSet<QUuid>& leftOut);

    static QUuid id(const QListWidgetItem* item);

signals:
    void toggled(const QUuid& id);
};

} // namespace quillet
