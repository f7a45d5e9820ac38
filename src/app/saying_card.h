#pragma once

#include "core/saying.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

namespace quillet {

class SayingModel;
class SelectableText;
class StarRating;
class WrappingText;

// The current saying as the popover's today page shows it: the text in a serif face (verse sized
// so that its lines are not broken), the credit, work and link, the collection it comes from,
// chips for its kind and themes, the user's note, and the stars with which the user rates it in
// place. Every text of the saying is shown as it stands.
class SayingCard : public QWidget {
    Q_OBJECT

public:
    // The width the saying's text has in the popover, for which verse is sized.
    static constexpr double textWidth = 348;

    SayingCard(const Saying& saying, SayingModel& model, QWidget* parent = nullptr);

    const Saying& saying() const { return saying_; }
    // Shows the saying: a new rating is shown in place; anything else the card shows, or a
    // changed collection name, builds the card anew.
    void setSaying(const Saying& saying);

    // The text's size: verse fitted to the text width between 21 and 14, everything else 26.
    static double textSize(const Saying& saying);
    // The kind chip: none for a proverb whose credit already says "proverb", nor without a kind.
    static std::optional<Saying::Kind> kindToShow(const Saying& saying);
    // The themes without those that name the saying's collection (ignoring case).
    static QStringList themesToShow(const Saying& saying, const std::optional<QString>& collectionName);

    SelectableText* textView() const { return text_; }
    StarRating* stars() const { return stars_; }
    WrappingText* ratingHint() const { return hint_; }

private:
    // What the card shows of a saying, leaving out the rating and what it does not show.
    static Saying look(const Saying& saying);
    void build();
    QWidget* creditArea() const;

    SayingModel& model_;
    Saying saying_;
    std::optional<QString> collectionName_;
    std::optional<QString> localizedName_;
    QWidget* content_ = nullptr;
    SelectableText* text_ = nullptr;
    StarRating* stars_ = nullptr;
    WrappingText* hint_ = nullptr;
};

} // namespace quillet
