// The about screen: its texts, its links and how it looks in the light and the dark appearance.

#include "colophon/colophon_view.h"

#include "colophon/colophon_parts.h"
#include "colophon/studio.h"
#include "colophon/studio_settings.h"
#include "opened_links.h"
#include "support/focus_ring.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

const QString mainHost = QString::fromUtf8(StudioSettings::host);
// Built from mainHost, which has to be declared above it: variables in one file are initialised in
// the order they stand.
const QString own = QStringLiteral("https://") + mainHost;

// By default the studio's own app with its id. Passing std::nullopt gives an app without one,
// which changes both the grid and the links.
ColophonView::AppIdentity identity(std::optional<QString> id = QStringLiteral("quillet"),
                                   QString name = QStringLiteral("Quillet"))
{
    return ColophonView::AppIdentity(std::move(id), std::move(name), QStringLiteral("1.2.3"),
                                     QStringLiteral("One of your own sayings, every morning."), QIcon());
}

// Starts from the style's standard palette and darkens four roles; the other roles keep their
// standard colours.
QPalette darkPalette()
{
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3d));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    return palette;
}

// A view that is already on screen when the constructor returns, so that sizes, clicks and grabs
// work on a finished layout. The constructor uses EXPECT because ASSERT cannot return from one.
struct Shown {
    ColophonView view;
    explicit Shown(const ColophonView::AppIdentity& app, QSize size = QSize(620, 780)) : view(app)
    {
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    QStringList tiles() const
    {
        QStringList names;
        // Tiles come in the order in which they were added to their parent, which the grid test
        // compares with the order of the apps.
        for (const AppTile* tile : view.widget()->findChildren<AppTile*>())
            names.append(tile->text());
        return names;
    }
    // Matches the whole text exactly and returns the first hit. With none it records a failure and
    // returns null, which click() accepts; other callers have to check before using it.
    template <typename T>
    T* find(const QString& text) const
    {
        for (T* widget : view.widget()->findChildren<T*>()) {
            if (widget->text() == text)
                return widget;
        }
        ADD_FAILURE() << "no " << text.toStdString();
        return nullptr;
    }
    // The recorder lives for this one click, so its first entry belongs to this button. A null
    // button, or a click that opens nothing, gives an empty QUrl.
    QUrl click(QAbstractButton* button) const
    {
        OpenedLinks opened;
        if (button)
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        return opened.urls.value(0);
    }
};

QStringList names(const QList<StudioApp>& apps)
{
    QStringList list;
    for (const StudioApp& app : apps)
        list.append(app.name);
    return list;
}

} // namespace

TEST(ColophonViewTest, TheGridShowsTheOtherAppsThenWriting)
{
    const Shown quillet(identity());
    // The app's own entry comes first in the list, so mid(1) is the list without it; "Writing" is
    // added at the end.
    EXPECT_EQ(quillet.tiles(), names(Studio::apps().mid(1)) << QStringLiteral("Writing"));
    EXPECT_FALSE(quillet.tiles().contains(QStringLiteral("Quillet")));

    // Without an id the view cannot tell which entry is its own, so all of them are shown.
    const Shown nobody(identity(std::nullopt));
    EXPECT_EQ(nobody.tiles(), names(Studio::apps()) << QStringLiteral("Writing"));
}

TEST(ColophonViewTest, EveryLinkOpensItsAddressNamingTheHost)
{
    const Shown shown(identity());
    const StudioApp& ownSite = Studio::apps().at(2);
    // Guards the choice of entry: the row for it below is meant to cover an app whose site is not
    // on the main host.
    ASSERT_NE(ownSite.url.host(), mainHost);
    // Each row is the text to click and the full address it has to open. The query goes before the
    // fragment, as in "?ref=quillet-about#work"; after the "#" it would be part of the fragment.
    const struct {
        QString text;
        QString opens;
    } links[] = {
        {QStringLiteral("See them all"), own + "?ref=quillet-about#work"},
        {Studio::apps().at(1).name, Studio::apps().at(1).url.toString() + "?ref=quillet-about"},
        {ownSite.name, ownSite.url.toString() + "?ref=quillet-about"},
        {QStringLiteral("Writing"), own + "/writing/?ref=quillet-about"},
        {QStringLiteral("Book a ") + QString::fromUtf8(StudioSettings::service),
         own + QString::fromUtf8(StudioSettings::servicePath) + "?ref=quillet-about"},
        {mainHost, own + "?ref=quillet-about"},
        // The mail address and the privacy page are used as they are.
        {Studio::emailAddress(), "mailto:" + Studio::emailAddress()},
        {QStringLiteral("Privacy"), own + "/privacy.html"},
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.text.toStdString());
        EXPECT_EQ(shown.click(shown.find<QAbstractButton>(link.text)).toString(QUrl::FullyEncoded), link.opens);
    }
    // The newsletter link names its origin with "from" and "quillet-app", not with "ref" and
    // "quillet-about", so it stands apart from the table.
    EXPECT_EQ(shown.click(shown.find<QPushButton>(QStringLiteral("Keep Me Posted"))).toString(),
              own + "/newsletter/?from=quillet-app");
}

TEST(ColophonViewTest, WithoutAnIdNoLinkNamesTheHost)
{
    const Shown shown(identity(std::nullopt));
    const QList<QAbstractButton*> buttons = shown.view.widget()->findChildren<QAbstractButton*>();
    // Keeps the loop from passing on an empty or half-built page.
    ASSERT_GE(buttons.size(), 16);
    for (QAbstractButton* button : buttons) {
        SCOPED_TRACE(button->text().toStdString());
        const QUrl opened = shown.click(button);
        EXPECT_FALSE(opened.isEmpty());
        // No query at all may be left, which covers "ref" and "from" alike.
        EXPECT_FALSE(opened.hasQuery());
    }
}

TEST(ColophonViewTest, ATileShowsItsHostOrElseItsName)
{
    const Shown shown(identity());
    for (const StudioApp& app : Studio::apps().mid(1))
        EXPECT_EQ(shown.find<AppTile>(app.name)->toolTip(), app.url.host());
    EXPECT_EQ(shown.find<AppTile>(QStringLiteral("Writing"))->toolTip(), mainHost);

    // Built by hand from text that is no address, so there is no host to show and the name has to
    // serve.
    const AppTile unparsed(QStringLiteral("Lost"), QStringLiteral("Its address did not parse."),
                           Studio::address(QStringLiteral("not an address")), new QWidget);
    EXPECT_EQ(unparsed.toolTip(), QStringLiteral("Lost"));
}

TEST(ColophonViewTest, TheServiceCardInTheLightAndTheDarkAppearance)
{
    // One view serves both passes, so the second also checks that a view already shown takes on a
    // new palette.
    Shown shown(identity());
    const QColor ink = QColor::fromRgbF(0.08f, 0.075f, 0.06f);
    const QColor orange = QColor::fromRgbF(1.0f, 0.42f, 0.17f);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const QPalette palette = dark ? darkPalette() : QApplication::style()->standardPalette();
        shown.view.setPalette(palette);
        const QColor window = palette.color(QPalette::Window);
        const QColor text = palette.color(QPalette::WindowText);

        const Text* title = shown.find<Text>(QStringLiteral("Have an app of your own?"));
        ASSERT_TRUE(title);
        // In the light appearance the card is dark, so its title is white; in the dark one the
        // title uses the palette's text colour.
        EXPECT_EQ(title->color(), dark ? text : QColor(Qt::white));
        // The card is reached as the title's direct parent, so an extra container between the two
        // would break this cast.
        auto* card = qobject_cast<ServiceCard*>(title->parentWidget());
        ASSERT_TRUE(card);
        const QImage ground = card->grab().toImage();
        // Four pixels in, half way down: inside the card's margin, clear of its corners and its
        // text.
        const QColor fill = ground.pixelColor(4, ground.height() / 2);
        // In the dark the fill is the window colour with eight per cent white laid over it. For
        // red, 0x2b is 43, and 43 * 0.92 + 255 * 0.08 is about 60.
        const QColor expected = dark ? QColor::fromRgbF(window.redF() * 0.92f + 0.08f, window.greenF() * 0.92f + 0.08f,
                                                        window.blueF() * 0.92f + 0.08f)
                                     : ink;
        // Two steps of play for each channel, since blending and rounding to eight bits may differ
        // slightly from the sum above.
        EXPECT_NEAR(fill.red(), expected.red(), 2);
        EXPECT_NEAR(fill.green(), expected.green(), 2);
        EXPECT_NEAR(fill.blue(), expected.blue(), 2);
        for (const Text* t : card->findChildren<Text*>()) {
            if (t != title) {
                // Every text on the card but the title is drawn at 85 per cent opacity; the margin
                // absorbs the rounding of the stored alpha.
                EXPECT_NEAR(t->color().alphaF(), 0.85, 0.005);
            }
        }

        // The button is ink on orange either way.
        QAbstractButton* book =
            shown.find<QAbstractButton>(QStringLiteral("Book a ") + QString::fromUtf8(StudioSettings::service));
        ASSERT_TRUE(book);
        const QImage button = book->grab().toImage();
        EXPECT_EQ(button.pixelColor(3, button.height() / 2).rgb(), orange.rgb());
        // Gathers the colours along the middle row, which crosses the lettering. Smoothed edges
        // give mixtures of ink and orange, but somewhere a stroke has to show the pure ink.
        QSet<QRgb> colours;
        for (int x = 0; x < button.width(); ++x)
            colours.insert(button.pixelColor(x, button.height() / 2).rgb());
        EXPECT_TRUE(colours.contains(ink.rgb()));

        // The rest follows the palette.
        EXPECT_EQ(shown.find<Text>(QStringLiteral("Quillet"))->color(), text);
        EXPECT_EQ(shown.find<Text>(QStringLiteral("Hear when something new is ready"))->color(), text);
        QColor secondary = text;
        // Secondary text is the palette's text colour at 55 per cent opacity, so it follows the
        // appearance without a colour of its own.
        secondary.setAlphaF(0.55f);
        EXPECT_EQ(shown.find<Text>(QStringLiteral("Version 1.2.3"))->color(), secondary);
        EXPECT_EQ(shown.find<Text>(QStringLiteral("More from ") + Studio::name())->color(), secondary);
    }
}

TEST(ColophonViewTest, TheIdentityIsShownAsItStands)
{
    // Tags and an ampersand in the name would be lost or changed if it were treated as markup;
    // find() compares the whole string.
    const Shown shown(identity(QStringLiteral("quillet"), QStringLiteral("<b>Quillet</b> & Co")));
    EXPECT_TRUE(shown.find<Text>(QStringLiteral("<b>Quillet</b> & Co")));
    EXPECT_TRUE(shown.find<Text>(QStringLiteral("One of your own sayings, every morning.")));
    EXPECT_TRUE(shown.find<Text>(QStringLiteral("Made by ") + Studio::name()));
}

TEST(ColophonViewTest, TheYearHasNoGrouping)
{
    for (const char* name : {"en_US", "de_DE", "fr_FR", "hi_IN", "ar_EG", "C"}) {
        SCOPED_TRACE(name);
        const QLocale locale(QString::fromLatin1(name));
        // A year of five digits, because some locales group only from there on. Plain number
        // formatting would give "12,026" in en_US, six characters instead of five.
        const QString year = yearText(QDate(12026, 1, 1), locale);
        EXPECT_EQ(year.size(), 5);
        EXPECT_FALSE(year.contains(locale.groupSeparator()));
        // Read back through the same locale, so digits that are not 0 to 9, as in ar_EG, are still
        // checked for their value.
        EXPECT_EQ(locale.toInt(year), 12026);
    }

    // The footer follows the view's locale.
    Shown shown(identity());
    const QString company = QString::fromUtf8(StudioSettings::company);
    const QLocale arabic(QStringLiteral("ar_EG"));
    shown.view.setLocale(arabic);
    // Carries out the deletions still pending, so that widgets already given up are not among
    // those searched below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Text* footer =
        shown.find<Text>(QStringLiteral("© %1 %2").arg(yearText(QDate::currentDate(), arabic), company));
    EXPECT_TRUE(footer);
}

TEST(ColophonViewTest, TheContentFitsTheWidthAndScrollsDown)
{
    for (const QSize size : {QSize(560, 420), QSize(620, 780), QSize(900, 600)}) {
        SCOPED_TRACE(size.width());
        Shown shown(identity(), size);
        QWidget* column = shown.view.widget();
        EXPECT_LE(column->width(), shown.view.viewport()->width());
        // The scroll bar has a range exactly when the column is higher than the viewport, and none
        // when it fits.
        EXPECT_EQ(shown.view.verticalScrollBar()->maximum() > 0, column->height() > shown.view.viewport()->height());
        // Nothing sticks out on the right and no wrapping text is cut off.
        for (const QWidget* part : column->findChildren<QWidget*>()) {
            if (!part->isVisible())
                continue;
            // Parts are nested, so each one's place is translated into the column's coordinates
            // before it is compared with the column's edge.
            const QRect area(part->mapTo(column, QPoint(0, 0)), part->size());
            // Leaves a margin of 24 on the right: in a column 560 wide no part may reach beyond
            // 536.
            EXPECT_LE(area.right(), column->width() - 24) << part->metaObject()->className();
            if (const auto* text = qobject_cast<const Text*>(part); text && text->hasHeightForWidth()) {
                // A wrapping text needs more height the narrower it gets; less than heightForWidth
                // at its present width would cut off lines.
                EXPECT_GE(text->height(), text->heightForWidth(text->width())) << text->text().toStdString();
            }
        }
        // Columns of at least 250 points, as many as fit: two in the window's usual width.
        const QList<AppTile*> tiles = column->findChildren<AppTile*>();
        ASSERT_GE(tiles.size(), 2);
        for (const AppTile* tile : tiles) {
            EXPECT_GE(tile->width(), 250);
            EXPECT_GE(tile->height(), 84);
        }
        // From the usual width up the first two tiles have to share a row with a gap between them.
        // At 560 nothing is asked of their places.
        if (size.width() >= 620) {
            EXPECT_EQ(tiles.at(0)->y(), tiles.at(1)->y());
            EXPECT_LT(tiles.at(0)->x() + tiles.at(0)->width(), tiles.at(1)->x());
        }
    }
}

// The window opens with the keyboard on its first link, not on the scrolling column around
// everything; Tab goes round named links and buttons only, each brought into view as it is reached.
TEST(ColophonViewTest, TheKeysGoRoundNamedLinksEachInView)
{
    // Lower than the usual 780, so that links further down have to be scrolled into view when Tab
    // reaches them.
    Shown shown(identity(), QSize(620, 420));
    shown.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.view));
    QWidget* first = QApplication::focusWidget();
    ASSERT_TRUE(first);
    EXPECT_NE(first, &shown.view);
    EXPECT_TRUE(qobject_cast<QAbstractButton*>(first)) << first->metaObject()->className();

    int stops = 0;
    // Forty is only a limit against going round for ever. Leaving by break skips the increment, so
    // a round of five widgets ends with stops at 4, the smallest count the last check accepts.
    for (QWidget* focused = first; stops < 40; ++stops) {
        SCOPED_TRACE(stops);
        EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(focused));
        const QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(focused);
        // Also ends the test if the focus got lost, since there is no interface for a null widget.
        ASSERT_TRUE(reader);
        EXPECT_FALSE(reader->text(QAccessible::Name).isEmpty()) << focused->metaObject()->className();
        // In viewport coordinates, so a link that is scrolled partly out of sight fails the check
        // below.
        const QRect shownArea(focused->mapTo(shown.view.viewport(), QPoint(0, 0)), focused->size());
        EXPECT_TRUE(shown.view.viewport()->rect().contains(shownArea)) << reader->text(QAccessible::Name).toStdString();
        QTest::keyClick(focused, Qt::Key_Tab);
        // Read again after the key, because Tab moves the focus to another widget and the view may
        // scroll with it.
        focused = QApplication::focusWidget();
        if (focused == first)
            break;
    }
    EXPECT_LT(stops, 40) << "Tab never came back to the first link";
    EXPECT_GT(stops, 3);
}

// The "Book a …" button shows the keyboard's focus as a ring two points wide, at three to one or
// more against what it is drawn over.
TEST(ColophonViewTest, TheBookButtonWithTheFocusShowsARingTwoPointsWide)
{
    Shown shown(identity(), QSize(620, 420));
    shown.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.view));
    auto* book = shown.view.widget()->findChild<BookButton*>();
    ASSERT_TRUE(book);
    shown.view.ensureWidgetVisible(book);
    // Lets the scrolling and repainting finish before the pictures are taken.
    QCoreApplication::processEvents();
    EXPECT_GE(weakestRingSide(focusPictures(book)), 3.0);
}

// A text link with the keyboard's focus shows a ring around it, so the keys' place never looks like
// the pointer's underline alone.
TEST(ColophonViewTest, ATextLinkWithTheFocusShowsARingTheHoveredOneHasNot)
{
    Shown shown(identity(), QSize(620, 420));
    shown.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.view));
    const QList<TextLink*> links = shown.view.widget()->findChildren<TextLink*>();
    ASSERT_FALSE(links.isEmpty());
    for (TextLink* link : links) {
        SCOPED_TRACE(link->text().toStdString());
        // Given the reason Tab would give, so the link sees the focus as coming from the keyboard.
        link->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(link->hasFocus());
        const QImage focused = link->grab().toImage();
        link->clearFocus();
        // Makes the link believe that the pointer is over it without moving a real one. The focus
        // is cleared first so that the picture shows hovering alone, and the attribute is reset
        // afterwards.
        link->setAttribute(Qt::WA_UnderMouse, true);
        const QImage hovered = link->grab().toImage();
        link->setAttribute(Qt::WA_UnderMouse, false);

        EXPECT_NE(focused, hovered);
        // Beside the text, half way down: the ring's line where the focus is, the ground under the pointer.
        const QPoint side = QPoint(1, link->height() / 2) * focused.devicePixelRatio();
        const QColor linkColour = focused.pixelColor(side);
        // The ring has to be darker than the bare ground by more than 40 grey levels: over a
        // ground of 239 it must lie below 199.
        EXPECT_LT(qGray(linkColour.rgb()), qGray(hovered.pixelColor(side).rgb()) - 40);
    }
}
