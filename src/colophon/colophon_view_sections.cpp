// The six sections of the about screen, top to bottom.

#include "colophon_view.h"

#include "colophon_parts.h"
#include "colophon_style.h"
#include "link_opener.h"
#include "studio.h"
#include "studio_icon.h"

#include "colophon/studio_settings.h"

#include <QDate>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace quillet {

using namespace ColophonStyle;

namespace {

// Decodes a setting as UTF-8 whatever the system's locale, so letters beyond ASCII come through
// whole.
QString setting(const char* text)
{
    return QString::fromUtf8(text);
}

// Clears the margins a style would otherwise add, so the distances on the screen come from the
// numbers given here and the insets of the cards. The layout has no parent yet: a widget or an
// outer layout has to take it over.
template <typename Layout>
Layout* bare(int spacing)
{
    auto* layout = new Layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// setLayout() gives the widget the layout and everything placed in it, so a section can be handed
// on as one widget.
QWidget* holding(QLayout* layout)
{
    auto* widget = new QWidget;
    widget->setLayout(layout);
    return widget;
}

// Lines up the baselines of bottom-aligned single-line texts of different sizes.
void alignBaselines(const QList<QWidget*>& widgets)
{
    // With their bottoms level, a font with a small descent has its baseline lower than one with a
    // large descent. The difference becomes a bottom margin that lifts it: descents of 6 and 2
    // give margins of 0 and 4. The fonts must be set beforehand, as this is worked out once.
    double deepest = 0;
    for (const QWidget* widget : widgets)
        deepest = std::max(deepest, QFontMetricsF(widget->font()).descent());
    for (QWidget* widget : widgets)
        widget->setContentsMargins(0, 0, 0, int(std::lround(deepest - QFontMetricsF(widget->font()).descent())));
}

} // namespace

QWidget* ColophonView::header()
{
    auto* icon = new QLabel;
    icon->setFixedSize(84, 84);
    icon->setScaledContents(true);
    // Asks for pixels to match the screen, 168 across at a ratio of 2, so the icon stays sharp at
    // 84 points. An icon may have only a smaller picture to give, which the label then scales up.
    icon->setPixmap(app_.icon.pixmap(QSize(84, 84), devicePixelRatioF()));

    auto* name = new Text(app_.name, systemFont(28, QFont::Bold), Tone::primary);
    auto* version =
        new Text(tr("Version %1").arg(app_.version), ColophonStyle::font(TextStyle::caption), Tone::secondary);
    alignBaselines(QList<QWidget*>{name, version});
    auto* title = bare<QHBoxLayout>(10);
    title->addWidget(name, 0, Qt::AlignBottom);
    title->addWidget(version, 0, Qt::AlignBottom);
    // Takes up the spare width, so the version stays next to the name.
    title->addStretch();

    auto* tagline = new Text(app_.tagline, serifFont(18), Tone::primary);
    tagline->setWraps(true);
    auto* texts = bare<QVBoxLayout>(4);
    texts->addLayout(title);
    texts->addWidget(tagline);

    auto* row = bare<QHBoxLayout>(18);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    // The stretch gives the texts the width the icon leaves, and the tagline wraps within it.
    row->addLayout(texts, 1);
    return holding(row);
}

QWidget* ColophonView::studio()
{
    auto* logoBox = bare<QHBoxLayout>(0);
    logoBox->addWidget(new StudioIcon(setting(StudioSettings::logo), 44));
    // A colour given outright does not follow the palette, so the logo keeps a white ground in the
    // dark appearance too.
    auto* logo = new Card(logoBox, 4, 12, Qt::white);

    // Both values go into one arg() call, which fills the places in a single pass; chained calls
    // could take a percent sign in the first value for a place of the second.
    auto* paragraph = new Text(
        tr("%1 is a small independent studio in %2, making apps for the desktop, phones, watches and the web. "
           "Each one is designed, built and looked after with love, so when you write in, the reply comes from a "
           "real person who helped create it.")
            .arg(Studio::name(), setting(StudioSettings::town)),
        ColophonStyle::font(TextStyle::callout), Tone::primary);
    paragraph->setWraps(true);
    paragraph->setLineSpacing(2);
    auto* texts = bare<QVBoxLayout>(4);
    texts->addWidget(sectionLabel(tr("Made by %1").arg(Studio::name())));
    texts->addWidget(paragraph);

    auto* row = bare<QHBoxLayout>(14);
    row->addWidget(logo, 0, Qt::AlignTop);
    row->addLayout(texts, 1);
    return new Card(row, 14, 12);
}

QWidget* ColophonView::moreApps()
{
    auto* label = sectionLabel(tr("More from %1").arg(Studio::name()));
    auto* all = new TextLink(tr("See them all"), ColophonStyle::font(TextStyle::caption),
                             Studio::link(Studio::allApps(), app_.id));
    alignBaselines(QList<QWidget*>{label, all});
    auto* top = bare<QHBoxLayout>(6);
    top->addWidget(label, 0, Qt::AlignBottom);
    top->addStretch();
    top->addWidget(all, 0, Qt::AlignBottom);

    // Two columns fit from a width of 508 and three from 766, that is three times 250 and two gaps
    // of 8.
    auto* grid = new AdaptiveGrid(250, 8);
    for (const StudioApp& row : Studio::apps(app_.id)) {
        grid->addWidget(
            new AppTile(row.name, row.line, Studio::link(row.url, app_.id), new StudioIcon(row.icon, 44, 10)));
    }
    // Added after the loop, so this tile comes last, and the grid has a tile even when the list of
    // apps is empty.
    grid->addWidget(new AppTile(tr("Writing"), tr("How these apps get made, in the words of the person making them."),
                                Studio::link(Studio::writing(), app_.id),
                                new SymbolView(QStringLiteral("pencil.line"), 22, 44, Tone::secondary, 10)));

    auto* column = bare<QVBoxLayout>(8);
    column->addLayout(top);
    column->addLayout(grid);
    // The label, link and tiles get their parent only here, when the finished column is installed
    // in a widget.
    return holding(column);
}

QWidget* ColophonView::keepPosted()
{
    auto* title = new Text(tr("Hear when something new is ready"),
                           ColophonStyle::font(TextStyle::callout, QFont::DemiBold), Tone::primary);
    auto* note = new Text(
        tr("A short note when this app gets a new version or the studio launches a new one. A few emails a year."),
        ColophonStyle::font(TextStyle::caption), Tone::secondary);
    note->setWraps(true);
    auto* texts = bare<QVBoxLayout>(2);
    texts->addWidget(title);
    texts->addWidget(note);

    // A push button in the look of the platform's style, not a Link, so it needs a click handler
    // of its own.
    auto* button = new QPushButton(tr("Keep Me Posted"));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QUrl newsletter = Studio::newsletter(app_.id);
    // The handler holds a copy of the address and is tied to the button, so it uses nothing of the
    // view and ends with the button when build() replaces the content.
    connect(button, &QPushButton::clicked, button, [newsletter] { openLink(newsletter); });

    auto* row = bare<QHBoxLayout>(12);
    row->addWidget(new SymbolView(QStringLiteral("envelope"), 18, 18, Tone::secondary), 0, Qt::AlignVCenter);
    row->addLayout(texts);
    row->addStretch();
    row->addWidget(button, 0, Qt::AlignVCenter);
    // The card's inset of 12 replaces the zero margins from bare().
    return new Card(row, 12, 12);
}

QWidget* ColophonView::reviewService()
{
    const QString service = setting(StudioSettings::service);
    auto* title =
        new Text(tr("Have an app of your own?"), ColophonStyle::font(TextStyle::headline), Tone::onServiceCard);
    auto* description = new Text(
        tr("A %1 finds what is at risk in your app, from crashes and outdated code to the interface and the "
           "platform's next deadline. Within one week you get a clear list of what to fix first, for a fixed %2, "
           "and a report that serves whoever looks after the app next.")
            .arg(service, Studio::reviewServicePrice()),
        ColophonStyle::font(TextStyle::caption), Tone::onServiceCard);
    description->setWraps(true);
    description->setLineSpacing(1.5);
    // Title and description share one tone; the opacity sets the description back without a second
    // colour.
    description->setOpacity(0.85);
    auto* texts = bare<QVBoxLayout>(3);
    texts->addWidget(title);
    texts->addWidget(description);

    auto* row = bare<QHBoxLayout>(16);
    row->addLayout(texts);
    row->addStretch();
    row->addWidget(new BookButton(tr("Book a %1").arg(service), Studio::link(Studio::reviewServicePage(), app_.id)), 0,
                   Qt::AlignVCenter);
    // ServiceCard sets its own margins on the row, so none are given here.
    return new ServiceCard(row);
}

QWidget* ColophonView::footer()
{
    const QFont caption = ColophonStyle::font(TextStyle::caption);
    auto* row = bare<QHBoxLayout>(14);
    // The year is read as the content is built and written in the view's own locale, which is why
    // a change of locale has to build the footer again.
    row->addWidget(
        new Text(tr("© %1 %2").arg(yearText(QDate::currentDate(), locale()), setting(StudioSettings::company)), caption,
                 Tone::primary),
        0, Qt::AlignVCenter);
    row->addStretch();
    // Shows the bare host, while the address it opens also takes the host application's
    // identifier.
    row->addWidget(new TextLink(Studio::site().host(), caption, Studio::link(Studio::site(), app_.id)), 0,
                   Qt::AlignVCenter);
    // The mail and privacy links are used as they come, without the identifier passed for the site
    // link.
    row->addWidget(new TextLink(Studio::emailAddress(), caption, Studio::email()), 0, Qt::AlignVCenter);
    row->addWidget(new TextLink(tr("Privacy"), caption, Studio::privacy()), 0, Qt::AlignVCenter);
    return holding(row);
}

} // namespace quillet
