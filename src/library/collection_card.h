#pragma once

#include "core/shared_collection.h"
#include "ui/card_style.h"

#include <QCoreApplication>
#include <QImage>
#include <QString>

class QPainter;

namespace quillet {

// The picture card that travels with a shared collection: its name, how many sayings it holds and
// from whom, its first saying as a quotation, and where to get Quillet. 540 by 540 points on the
// ground every card shares, never shown on screen, only rendered.
class CollectionCard {
    Q_DECLARE_TR_FUNCTIONS(CollectionCard)

public:
    static constexpr int side = CardStyle::side;
    static constexpr int padding = CardStyle::padding;

    // The product page in the footer: the maker's host (a build setting) and "/quillet", no scheme.
    static QString footerAddress();

    explicit CollectionCard(SharedCollection collection);

    const SharedCollection& collection() const { return collection_; }
    // "%n sayings, collected by %1" with the number of lines and the sender, or "%n sayings"
    // when there is no sender.
    QString summary() const;

    // Paints the card into the square (0, 0)-(side, side) of the painter's coordinates.
    void paint(QPainter& painter) const;
    // The card at `scale` pixels per point (1080 by 1080 pixels at the default 2); a null image
    // when it cannot be made.
    QImage render(double scale = 2) const;

private:
    double paintFooter(QPainter& painter) const;

    SharedCollection collection_;
};

} // namespace quillet
