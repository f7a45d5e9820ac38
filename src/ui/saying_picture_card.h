#pragma once

#include "core/saying.h"
#include "ui/card_style.h"

#include <QImage>
#include <QString>

class QPainter;

namespace quillet {

// One saying on a dark square card, for pictures to copy, save or share. The card is 540 by 540
// points on the ground every card shares, and is painted the same whatever the desktop's appearance.
class SayingPictureCard {
public:
    static constexpr int side = CardStyle::side;       // points
    static constexpr int padding = CardStyle::padding; // around the column
    // The web address in the footer.
    static QString footerAddress();

    // Size and line spacing of the saying's text, by its number of user-perceived characters.
    struct TextSize {
        double size = 0;
        double lineSpacing = 0;

        friend bool operator==(const TextSize&, const TextSize&) = default;
    };
    static TextSize textSize(const QString& text);

    // The first five words of the text without the characters file systems or desktops trip on
    // (/ : \ ? % * | " < > and control characters), "Quillet" when nothing is left, cut to fit
    // 200 bytes of UTF-8 with the ".png" that ends it.
    static QString fileName(const Saying& saying);

    explicit SayingPictureCard(Saying saying);

    const Saying& saying() const { return saying_; }
    // "credit, work", the credit alone without a work, nothing without a credit.
    QString creditLine() const;

    // Paints the card into the square (0, 0)-(side, side) of the painter's coordinates.
    void paint(QPainter& painter) const;
    // The card at `scale` pixels per point (1080 by 1080 pixels at the default 2).
    QImage render(double scale = 2) const;

private:
    Saying saying_;
};

} // namespace quillet
