/*
 * Builds the card as one content widget, from the saying down to the stars, and replaces that
 * widget whole when something it shows has changed. setSaying() compares the new saying with the
 * one on show and either updates the stars and the hint in place or calls build(), which reads the
 * collection names first because the chips and the credit area depend on them. A rating given on
 * the stars goes to the model; the card's own copy of the saying changes only in setSaying().
 */
#include "saying_card.h"

#include "ui/chip.h"
#include "ui/credit_line.h"
#include "ui/flow_layout.h"
#include "ui/kind_names.h"
#include "ui/selectable_text.h"
#include "ui/star_rating.h"
#include "ui/styles.h"
#include "verse_size.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include "core/saying_model.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillet {

namespace {

// The box around the user's note: the window background in a rounded rectangle, outlined.
class NoteBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // Inset by half a pixel, the 1-wide pen covers whole pixels and stays within the widget
        // instead of being clipped at its edge.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        painter.fillPath(box, Styles::windowBackground(palette()));
        painter.setPen(QPen(Styles::separator(palette()), 1));
        painter.drawPath(box);
    }
};

// A small heading: upper-cased, spaced out, secondary.
WrappingText* heading(const QString& text, Styles::TextStyle style)
{
    QFont font = Styles::font(style, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    return new WrappingText(Words::uppercased(text), font, Styles::secondary);
}

// Layouts start with the style's margins and spacing; both are set here so that nested columns
// line up and only the given gap separates their rows.
QVBoxLayout* column(QWidget* widget, int spacing)
{
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

SayingCard::SayingCard(const Saying& saying, SayingModel& model, QWidget* parent)
    : QWidget(parent), model_(model), saying_(saying)
{
    // The layout has to exist before build(), which adds the content to it. The height-for-width
    // flag lets a parent layout ask for the height at the real width, which wrapped text needs.
    column(this, 0);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    build();
}

double SayingCard::textSize(const Saying& saying)
{
    if (saying.kind == Saying::Kind::verse)
        return VerseSize::fitting(saying.text, textWidth, 21, 14);
    return 26;
}

// Both sides are lowered by the same locale and searched as a substring: a credit of "Japanese
// Proverb" or "Proverbs 3" hides the chip, while a proverb with an empty credit keeps it.
std::optional<Saying::Kind> SayingCard::kindToShow(const Saying& saying)
{
    if (saying.kind == Saying::Kind::proverb &&
        QLocale().toLower(saying.credit).contains(QLocale().toLower(QStringLiteral("proverb"))))
        return std::nullopt;
    return saying.kind;
}

// With the collection name "Stoics", the themes "stoics" and "courage" leave just "courage"; the
// match is on the whole name, so "Stoics today" would stay. Order and duplicates are kept.
QStringList SayingCard::themesToShow(const Saying& saying, const std::optional<QString>& collectionName)
{
    const QString name = collectionName.value_or(QString());
    QStringList themes;
    for (const QString& theme : saying.themes) {
        if (theme.compare(name, Qt::CaseInsensitive) != 0)
            themes.append(theme);
    }
    return themes;
}

// The id and the collection id are part of the look although they are not drawn: build() ties the
// stars to the one and takes the names from the other.
Saying SayingCard::look(const Saying& saying)
{
    Saying shown;
    shown.id = saying.id;
    shown.text = saying.text;
    shown.credit = saying.credit;
    shown.kind = saying.kind;
    shown.work = saying.work;
    shown.link = saying.link;
    shown.themes = saying.themes;
    shown.note = saying.note;
    shown.collectionID = saying.collectionID;
    return shown;
}

void SayingCard::setSaying(const Saying& saying)
{
    // Worked out before saying_ is overwritten, since it compares against the old one. The names
    // are compared as well because they can change while the collection id stays: the same saying
    // then needs a new credit area and perhaps other chips.
    const bool sameLook = look(saying) == look(saying_) &&
                          model_.collections().name(saying.collectionID) == collectionName_ &&
                          model_.collections().localizedName(saying.collectionID) == localizedName_;
    saying_ = saying;
    if (!sameLook) {
        build();
        return;
    }
    // Only the rating can differ visibly here, and the id is the same, so the callback captured by
    // the stars still rates the right saying.
    stars_->setRating(saying.rating);
    hint_->setText(Words::ratingHint(saying.rating));
}

void SayingCard::build()
{
    collectionName_ = model_.collections().name(saying_.collectionID);
    localizedName_ = model_.collections().localizedName(saying_.collectionID);
    if (content_) {
        // The old content may hold the star whose click led here, so it is hidden now and deleted
        // later, from the event loop. Pointers taken from textView(), stars() and ratingHint()
        // before a rebuild must not be kept.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    layout()->addWidget(content_);
    QVBoxLayout* card = column(content_, 12);

    // The saying, its credit and its chips.
    auto* textBlock = new QWidget;
    QVBoxLayout* textColumn = column(textBlock, 6);
    text_ = new SelectableText(saying_.text, Styles::serifFont(textSize(saying_), QFont::Medium), 2);
    text_->setObjectName(QStringLiteral("sayingText"));
    textColumn->addWidget(text_);
    if (QWidget* credit = creditArea())
        textColumn->addWidget(credit);
    const std::optional<Saying::Kind> kind = kindToShow(saying_);
    const QStringList themes = themesToShow(saying_, collectionName_);
    // No chips, no row: an empty widget would still cost the column its spacing.
    if (kind || !themes.isEmpty()) {
        auto* chips = new QWidget;
        chips->setObjectName(QStringLiteral("chips"));
        chips->setContentsMargins(0, 2, 0, 0);
        auto* flow = new FlowLayout(6, chips);
        if (kind)
            flow->addWidget(new Chip(kindDisplayName(*kind)));
        for (const QString& theme : themes)
            flow->addWidget(new Chip(theme));
        textColumn->addWidget(chips);
    }
    card->addWidget(textBlock);

    // The user's note.
    if (!saying_.note.isEmpty()) {
        auto* note = new NoteBox;
        note->setObjectName(QStringLiteral("note"));
        QVBoxLayout* noteColumn = column(note, 3);
        noteColumn->setContentsMargins(12, 10, 12, 10);
        noteColumn->addWidget(heading(tr("Your note"), Styles::TextStyle::caption2));
        auto* noteText = new SelectableText(saying_.note, Styles::font(Styles::TextStyle::callout), 0);
        noteText->setObjectName(QStringLiteral("noteText"));
        noteColumn->addWidget(noteText);
        card->addWidget(note);
    }

    // The stars, rated in place, and what the rating means.
    auto* ratingRow = new QWidget;
    auto* row = new QHBoxLayout(ratingRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    const QUuid id = saying_.id;
    SayingModel* model = &model_;
    stars_ = new StarRating(saying_.rating, 20, [model, id](int rating) { model->setRating(rating, id); });
    row->addWidget(stars_, 0, Qt::AlignVCenter);
    row->addStretch();
    hint_ = new WrappingText(Words::ratingHint(saying_.rating), Styles::font(Styles::TextStyle::caption),
                             Styles::secondary);
    hint_->setObjectName(QStringLiteral("ratingHint"));
    hint_->setTrailingAlignment(true);
    row->addWidget(hint_, 0, Qt::AlignVCenter);
    card->addWidget(ratingRow);
}

QWidget* SayingCard::creditArea() const
{
    // Null when there is neither a collection name nor a credit; build() then adds no row.
    if (!localizedName_)
        return CreditLine::hasContent(saying_) ? new CreditLine(saying_) : nullptr;

    const auto collectionLine = [this] {
        auto* line = new WrappingText(tr("%1 collection").arg(*localizedName_),
                                      Styles::font(Styles::TextStyle::callout), Styles::secondary);
        line->setObjectName(QStringLiteral("collectionLine"));
        line->setMaxLines(1);
        return line;
    };
    if (!CreditLine::hasContent(saying_))
        return collectionLine();

    // The credit, a dot and the collection on one line when that fits; else one above the other.
    auto* oneLine = new QWidget;
    auto* row = new QHBoxLayout(oneLine);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new CreditLine(saying_), 0, Qt::AlignTop);
    row->addWidget(
        new WrappingText(QStringLiteral("\u00B7"), Styles::font(Styles::TextStyle::callout), Styles::secondary), 0,
        Qt::AlignTop);
    row->addWidget(collectionLine(), 0, Qt::AlignTop);
    row->addStretch();

    // A widget has one parent, so the second arrangement needs its own credit and collection
    // lines.
    auto* stacked = new QWidget;
    QVBoxLayout* stack = column(stacked, 2);
    stack->addWidget(new CreditLine(saying_));
    stack->addWidget(collectionLine());

    auto* area = new FirstThatFits({oneLine, stacked});
    area->setObjectName(QStringLiteral("creditArea"));
    return area;
}

} // namespace quillet
