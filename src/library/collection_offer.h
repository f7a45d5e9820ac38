#pragma once

#include "core/shared_collection.h"

#include <QObject>

#include <optional>

namespace quillet {

// The one shared collection waiting to be offered in the library window: set when a collection
// file is opened, shown and cleared by the window's offer sheet.
class CollectionOffer : public QObject {
    Q_OBJECT
public:
    static CollectionOffer& shared();

    const std::optional<SharedCollection>& waiting() const { return waiting_; }
    // Signals only when the value changes.
    void setWaiting(const std::optional<SharedCollection>& collection);

signals:
    void waitingChanged();

private:
    CollectionOffer() = default;

    std::optional<SharedCollection> waiting_;
};

} // namespace quillet
