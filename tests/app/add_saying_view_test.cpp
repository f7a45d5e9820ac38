/*
 * Drives the popover's add form with simulated keys and clicks and checks what reaches the router,
 * the model and the store. The fixture joins a model, a router and settings in one PopoverView,
 * with actions that count each finish and turn the route back to today. Apart from the today
 * page's test, each test calls open() before it uses form() or find(), because these look only at
 * the page now shown. It then works the form and checks the route, the draft or the stored
 * sayings.
 */
#include "app/add_saying_view.h"

#include "app/popover.h"
#include "app/popover_view.h"
#include "ui/saying_fields.h"
#include "ui/styles.h"
#include "core/clock.h"
#include "core/saying_store.h"

#include "support/model_fixture.h"
#include "support/printers.h"

#include <QApplication>
#include <QComboBox>
#include <QStyle>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QAbstractButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quillet;
using namespace quillet::testing;

namespace {

// The popover's root over a model with no collections, in the popover window, with actions that
// behave as the application's do for a popover opened from the today page.
class AddSayingViewTest : public ModelFixture {
protected:
    const Date now = berlin(2024, 1, 15, 9);
    // Holds the clock at now while the fixture lives, so a saying's addedAt can be compared
    // exactly.
    clock::Override frozen{now};
    std::unique_ptr<SayingModel> model = make(now, {});
    MemoryUserDefaults standard;
    PopoverRouter router;
    int finished = 0;
    // Declared after the model, settings and router its content works on, so it is destroyed
    // before them.
    Popover popover;
    PopoverView* view = nullptr;

    void SetUp() override
    {
        router.setAddShortcutText(QStringLiteral("Super+Shift+K"));
        PopoverActions actions;
        actions.startAdding = [this] { router.setRoute(PopoverRouter::Route::add); };
        // Keeping and cancelling both end here, so finished alone does not tell them apart; the
        // tests look at the store as well.
        actions.finishAdding = [this] {
            ++finished;
            router.setRoute(PopoverRouter::Route::today);
        };
        view = new PopoverView(*model, router, actions, standard);
        popover.setContent(view);
    }

    // Opens the popover on the add form.
    AddSayingView* open()
    {
        // The route comes first: it makes the add form the current page, which form() then
        // returns. Events are processed so that showing and focus can settle before a test types.
        router.setRoute(PopoverRouter::Route::add);
        popover.showBelow(QRect());
        QCoreApplication::processEvents();
        return form();
    }
    // Null while another page is shown, which is how a test sees that the form is gone.
    AddSayingView* form() const { return qobject_cast<AddSayingView*>(view->page()); }

    // Searches the form now shown by object name on each call, so a form rebuilt by a later open()
    // is found too. A missing child fails the test but does not stop it, and the caller gets null.
    template <typename T>
    T* find(const char* name) const
    {
        T* child = form() ? form()->findChild<T*>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QTextEdit* textField() const { return find<QTextEdit>("text"); }
    QPushButton* keep() const { return find<QPushButton>("keep"); }

    // Only a failure to write the PNG fails here; the picture is not compared with another.
    void savePicture(const char* name)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(popover.grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/%1.png").arg(QLatin1String(name))));
    }
};

} // namespace

TEST_F(AddSayingViewTest, Pictures)
{
    // Takes pictures of the empty and the filled form, and checks that the keep button and the
    // folded fields change between the two.
    open();
    savePicture("add-saying-empty");
    EXPECT_FALSE(keep()->isEnabled());
    EXPECT_FALSE(find<QWidget>("kind")->isVisible());
    QTest::keyClicks(textField(), QStringLiteral("Fortune favours the bold."));
    QTest::keyClicks(find<QLineEdit>("credit"), QStringLiteral("Virgil"));
    QTest::mouseClick(find<QWidget>("disclosure"), Qt::LeftButton);
    savePicture("add-saying-more");
    EXPECT_EQ(textField()->toPlainText(), "Fortune favours the bold.");
    EXPECT_EQ(find<QLineEdit>("credit")->text(), "Virgil");
    EXPECT_TRUE(keep()->isEnabled());
    // The disclosure opened the rest of the form.
    for (const char* name : {"kind", "note", "themes"})
        EXPECT_TRUE(find<QWidget>(name)->isVisible()) << name;
}

TEST_F(AddSayingViewTest, TheFormSitsInThePopoversPaddingAndNamesTheShortcut)
{
    open();
    // The form's width is the popover's 384 less 18 on each side, 348; the view's height is the
    // form's own plus 12 above and 12 below.
    EXPECT_EQ(view->width(), 384);
    EXPECT_EQ(form()->geometry().left(), 18);
    EXPECT_EQ(form()->geometry().top(), 12);
    EXPECT_EQ(form()->contentsMargins(), QMargins(0, 4, 0, 0));
    EXPECT_EQ(form()->width(), 384 - 2 * 18);
    EXPECT_EQ(view->height(), 12 + form()->height() + 12);
    EXPECT_EQ(find<QLabel>("title")->text(), "ADD A SAYING");
    EXPECT_EQ(find<QLabel>("hint")->text(),
              "Press Super+Shift+K anywhere on your computer to catch a saying the moment "
              "you hear it. The saying alone is enough.");
    EXPECT_TRUE(textField()->hasFocus());

    // The hint follows the keys that are bound, and goes while none are.
    router.setAddShortcutText(QStringLiteral("Ctrl+Alt+Q"));
    EXPECT_EQ(find<QLabel>("hint")->text(), "Press Ctrl+Alt+Q anywhere on your computer to catch a saying the moment "
                                            "you hear it. The saying alone is enough.");
    EXPECT_TRUE(find<QLabel>("hint")->isVisible());
    router.setAddShortcutText(QString());
    EXPECT_FALSE(find<QLabel>("hint")->isVisible());
}

TEST_F(AddSayingViewTest, BlankTextCannotBeKept)
{
    open();
    EXPECT_FALSE(keep()->isEnabled());
    // Three spaces, a line break by Alt+Return and one more space: the draft holds them just as
    // typed, yet the text counts as blank.
    QTest::keyClicks(textField(), QStringLiteral("   "));
    QTest::keyClick(textField(), Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(textField(), QStringLiteral(" "));
    EXPECT_EQ(router.draft().text, "   \n ");
    EXPECT_FALSE(keep()->isEnabled());
    // Plain Return keeps a saying that has text, so this tries to get past the disabled button by
    // keyboard: no finish, nothing stored, and the route stays on add.
    QTest::keyClick(textField(), Qt::Key_Return);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(model->store().sayings().isEmpty());
    EXPECT_EQ(router.route(), PopoverRouter::Route::add);

    // One visible character is enough, whatever blank text stands before it.
    QTest::keyClicks(textField(), QStringLiteral("x"));
    EXPECT_TRUE(keep()->isEnabled());
}

namespace {

// Relative luminance as WCAG defines it: each channel is made linear first, then weighted. The
// weights add up to 1, so black gives 0 and white 1.
double luminance(QColor color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(QColor a, QColor b)
{
    // The lighter colour goes on top, so the order of the arguments does not matter. White and
    // black give 1.05 / 0.05 = 21, equal colours 1.
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the picture have: a button's fill.
QColor mostCommon(const QImage& image)
{
    // Smoothed text edges spread over many colours, so the plain fill gets the highest count. The
    // image needs at least one pixel, since the largest entry is read without a check.
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    return QColor::fromRgb(std::max_element(counts.cbegin(), counts.cend()).key());
}

} // namespace

TEST_F(AddSayingViewTest, KeepItIsReadableInLightAndDarkModeWithOneAccent)
{
    // The palette belongs to the whole application, so it is kept here and put back after the
    // loop.
    const QPalette saved = QApplication::palette();
    QList<QColor> fills;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QApplication::setPalette(dark ? Styles::darkPalette() : QApplication::style()->standardPalette());
        open();
        QTest::keyClicks(textField(), QStringLiteral("Fortune favours the bold."));
        ASSERT_TRUE(keep()->isEnabled());
        const QImage picture = keep()->grab().toImage();
        // The middle rows hold the text; the fill is the most common colour, the text the lightest.
        const QImage middle = picture.copy(0, picture.height() / 4, picture.width(), picture.height() / 2);
        const QColor fill = mostCommon(middle);
        // Starts from the fill, so if no pixel is lighter the contrast is 1 and the check below
        // fails.
        QColor text = fill;
        for (int y = 0; y < middle.height(); ++y)
            for (int x = 0; x < middle.width(); ++x)
                if (luminance(middle.pixelColor(x, y)) > luminance(text))
                    text = middle.pixelColor(x, y);
        // 4.5 is the WCAG level AA minimum for text of normal size.
        EXPECT_GE(contrast(fill, text), 4.5) << fill.name().toStdString() << " " << text.name().toStdString();
        fills.append(fill);
        picture.save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/keep-it-%1.png").arg(dark ? "dark" : "light"));
        // Leaves the form and closes the popover, so the next round opens it again under its own
        // palette.
        router.setRoute(PopoverRouter::Route::today);
        popover.performClose();
        QCoreApplication::processEvents();
    }
    QApplication::setPalette(saved);
    // One accent for both modes: the two fills must match exactly.
    EXPECT_EQ(fills.value(0), fills.value(1));
}

TEST_F(AddSayingViewTest, KeepingTheFirstSayingMakesItCurrent)
{
    open();
    // The spaces around the text are there to be removed: the stored saying must come out trimmed.
    QTest::keyClicks(textField(), QStringLiteral("  Well begun is half done.  "));
    QTest::keyClicks(find<QLineEdit>("credit"), QStringLiteral("Aristotle"));
    QTest::mouseClick(keep(), Qt::LeftButton);

    EXPECT_EQ(finished, 1);
    ASSERT_EQ(model->store().sayings().size(), 1);
    const Saying kept = model->store().sayings().front();
    EXPECT_EQ(kept.text, "Well begun is half done.");
    EXPECT_EQ(kept.credit, "Aristotle");
    EXPECT_EQ(kept.addedAt, now);
    EXPECT_EQ(model->currentID(), kept.id);
    // The route left add: the form is gone and opens empty next time.
    QCoreApplication::processEvents();
    EXPECT_EQ(form(), nullptr);
    EXPECT_EQ(open()->findChild<QTextEdit*>("text")->toPlainText(), "");
}

TEST_F(AddSayingViewTest, KeepingAnotherSayingLeavesTheCurrentOne)
{
    const QUuid first = addOwn(*model, "Measure twice, cut once.", now);
    // Makes the first saying current before the form is used, so that the last check shows whether
    // keeping a second one changed it.
    model->ensureCurrent(now);
    ASSERT_EQ(model->currentID(), first);
    open();
    QTest::keyClicks(textField(), QStringLiteral("Haste makes waste."));
    QTest::keyClick(find<QLineEdit>("credit"), Qt::Key_Return);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(model->store().sayings().size(), 2);
    EXPECT_EQ(model->currentID(), first);
}

TEST_F(AddSayingViewTest, ReturnInAnySingleLineFieldKeepsOnce)
{
    for (const char* field : {"text", "credit", "work", "link"}) {
        open();
        standard.setBool(SayingFields::showsMoreKey, true);
        // The field's name makes each saying's text differ from the earlier ones.
        QTest::keyClicks(textField(), QStringLiteral("Saying via ") + QLatin1String(field));
        QTest::keyClick(find<QWidget>(field), Qt::Key_Return);
        EXPECT_EQ(router.route(), PopoverRouter::Route::today) << field;
        QCoreApplication::processEvents();
    }
    // Four rounds with one keep each: a Return handled twice would raise finished or the store
    // above 4.
    EXPECT_EQ(finished, 4);
    EXPECT_EQ(model->store().sayings().size(), 4);
}

TEST_F(AddSayingViewTest, EscapeAndCancelStoreNothing)
{
    open();
    QTest::keyClicks(textField(), QStringLiteral("Half a thought"));
    QTest::keyClick(textField(), Qt::Key_Escape);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(popover.isShown()); // the form handled Escape; the popover did not close
    QCoreApplication::processEvents();

    open();
    // Leaving by Escape must have cleared the draft, or the half thought would be back in the new
    // form.
    EXPECT_EQ(router.draft(), SayingDraft());
    QTest::keyClicks(textField(), QStringLiteral("Another half"));
    QTest::mouseClick(find<QPushButton>("cancel"), Qt::LeftButton);
    EXPECT_EQ(finished, 2);
    EXPECT_TRUE(model->store().sayings().isEmpty());
}

TEST_F(AddSayingViewTest, ADraftHandedOverLaterShowsWithoutOpeningThePanel)
{
    open();
    SayingDraft handed;
    handed.text = QStringLiteral("Know thyself");
    handed.credit = QStringLiteral("Socrates");
    handed.kind = Saying::Kind::quote;
    handed.note = QStringLiteral("Over the temple door");
    // The form is already open, so its fields must follow the router's draft, even the kind field
    // in the folded part.
    router.setDraft(handed);
    EXPECT_EQ(textField()->toPlainText(), "Know thyself");
    EXPECT_EQ(find<QLineEdit>("credit")->text(), "Socrates");
    EXPECT_EQ(find<QComboBox>("kind")->currentText(), "Quote");
    EXPECT_TRUE(keep()->isEnabled());
    EXPECT_FALSE(find<QComboBox>("kind")->isVisible());
    // The setting must still be unset: filling folded fields does not count as the user opening
    // the panel.
    EXPECT_EQ(standard.boolean(SayingFields::showsMoreKey), std::nullopt);
}

TEST_F(AddSayingViewTest, TheTodayRouteShowsTheTodayPageGiven)
{
    auto* today = new QLabel(QStringLiteral("today"));
    // Needs no actions, since the test changes the route directly on the router.
    PopoverView root(*model, router, {}, standard, today);
    EXPECT_EQ(root.page(), today);
    router.setRoute(PopoverRouter::Route::add);
    EXPECT_NE(qobject_cast<AddSayingView*>(root.page()), nullptr);
    // Asks isHidden() because root itself is never shown, so isVisible() would be false on either
    // page.
    EXPECT_TRUE(today->isHidden());
    router.setRoute(PopoverRouter::Route::today);
    EXPECT_EQ(root.page(), today);
    EXPECT_FALSE(today->isHidden());
}

// Escape in the new-theme field closes that field only: the form, its draft and the popover stay.
TEST_F(AddSayingViewTest, EscapeInTheNewThemeFieldLeavesTheFormOpen)
{
    // Set before open() so that the form starts with the part that holds the new-theme button
    // unfolded.
    standard.setBool(SayingFields::showsMoreKey, true);
    open();
    QTest::keyClicks(textField(), QStringLiteral("Half a thought"));
    auto* button = find<QAbstractButton>("newThemeButton");
    auto* field = find<QLineEdit>("newTheme");
    ASSERT_TRUE(button && field);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    ASSERT_TRUE(field->isVisible());
    // A theme typed but not entered: Escape must drop it and leave the draft's themes empty.
    QTest::keyClicks(field, QStringLiteral("Gra"));
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(popover.isShown());
    EXPECT_EQ(router.route(), PopoverRouter::Route::add);
    EXPECT_EQ(router.draft().text, "Half a thought");
    EXPECT_TRUE(router.draft().themes.isEmpty());
    EXPECT_FALSE(field->isVisible());
}

// Return on a focused button of the form is that button's, as Space is; elsewhere it keeps.
TEST_F(AddSayingViewTest, ReturnOnAFocusedButtonPressesThatButton)
{
    standard.setBool(SayingFields::showsMoreKey, true);
    // finishes counts the calls of finishAdding, and kept the sayings stored. Cancel gives 1 and
    // 0, Keep it 1 and 1, and New theme 0 and 0, as the form stays open.
    struct Case {
        const char* name;
        const char* focused;
        int finishes;
        int kept;
        bool newThemeShown;
    };
    const Case cases[] = {
        {"Cancel", "cancel", 1, 0, false},
        {"New theme", "newThemeButton", 0, 0, true},
        {"Keep it", "keep", 1, 1, false},
        {"the credit field", "credit", 1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        // The cases share one fixture, so the store is emptied before each. The list is held
        // separately because remove() changes the store during the loop.
        const QList<Saying> earlier = model->store().sayings();
        for (const Saying& saying : earlier)
            model->remove(saying.id, now);
        open();
        QTest::keyClicks(textField(), QStringLiteral("Half a thought"));
        auto* focused = find<QWidget>(c.focused);
        ASSERT_TRUE(focused);
        focused->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focused->hasFocus());
        QTest::keyClick(focused, Qt::Key_Return);
        QCoreApplication::processEvents();
        EXPECT_EQ(finished, c.finishes);
        EXPECT_EQ(model->store().sayings().size(), c.kept);
        if (c.newThemeShown) {
            EXPECT_TRUE(find<QLineEdit>("newTheme")->isVisible());
            EXPECT_EQ(router.route(), PopoverRouter::Route::add);
        }
        // The New theme case leaves the form open with its text; resetting the draft and the route
        // gives the next case a fresh form.
        router.setDraft(SayingDraft());
        router.setRoute(PopoverRouter::Route::today);
        QCoreApplication::processEvents();
    }
}
