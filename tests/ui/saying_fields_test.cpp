/*
 * Drives the saying form with simulated clicks and keys, then checks the draft behind it, the
 * stored flag of its extra panel and what the widgets show. Most tests build a Form, which owns
 * the draft, the defaults and a submit counter and hands the fields closures over them, so typing
 * reaches the draft directly. When a test assigns the draft itself, it calls showDraft() to bring
 * the widgets in line. Widgets are looked up by object name, so renaming one breaks its tests.
 * Tests that need the panel open store its flag before show().
 */
#include "ui/saying_fields.h"

#include "ui/star_rating.h"
#include "ui/themes.h"
#include "ui/words.h"
#include "core/user_defaults.h"

#include "support/printers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// A form over a draft held here, in a window as wide as the popover's content.
struct Form {
    // The defaults and the draft stand before the window because members are destroyed in reverse
    // order: the fields go with the window while what they refer to still exists.
    MemoryUserDefaults standard;
    SayingDraft draft;
    int submits = 0;
    QWidget window;
    SayingFields* fields = nullptr;

    // The closures capture this, so a Form has to stay where it was built; its QWidget member
    // already rules out copying.
    explicit Form(SayingDraft start = {}, QStringList known = {}) : draft(std::move(start))
    {
        window.setFixedWidth(348);
        window.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&window);
        // Without margins the fields get the full 348 pixels of the window.
        column->setContentsMargins(0, 0, 0, 0);
        fields = new SayingFields(
            {[this] { return draft; }, [this](const SayingDraft& d) { draft = d; }}, known, [this] { ++submits; },
            standard);
        // The layout makes the window the parent of the fields, so the window deletes them and the
        // raw pointer needs no delete.
        column->addWidget(fields);
    }

    // Runs the waiting events once, so that layout and show work is done before the checks. It
    // does not wait for the window to become active; a test that depends on that waits for itself.
    void show()
    {
        window.show();
        window.activateWindow();
        QCoreApplication::processEvents();
    }

    // A miss is recorded under the name that was sought, and null is returned. EXPECT is needed
    // here, because ASSERT compiles only in functions that return void.
    template <typename T>
    T* find(const char* name) const
    {
        T* child = fields->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // The panel is reached as the grandparent of the kind box, so adding or removing a widget
    // between the two would make panelShown() ask the wrong one.
    QWidget* panelGrid() const { return find<QComboBox>("kind")->parentWidget()->parentWidget(); }
    // isVisible() also needs every ancestor to be shown, so this is false before show(), whatever
    // the stored flag says.
    bool panelShown() const { return panelGrid()->isVisible(); }
    QAbstractButton* disclosure() const { return find<QAbstractButton>("disclosure"); }

    // The theme chips, in order, with whether each is on.
    QList<QPair<QString, bool>> chips() const
    {
        QList<QPair<QString, bool>> shown;
        const QWidget* themes = find<QWidget>("themes");
        for (int i = 0; i < themes->layout()->count(); ++i) {
            // A layout item that is no widget gives null here, and qobject_cast passes null on, so
            // the check below skips it.
            auto* chip = qobject_cast<QAbstractButton*>(themes->layout()->itemAt(i)->widget());
            if (chip && chip->isCheckable())
                shown.append({chip->text(), chip->isChecked()});
        }
        return shown;
    }
    // Matches the exact spelling on the chip and returns null, without recording a failure, when
    // there is none. Look a chip up again after each switch: the chips are rebuilt, so an older
    // pointer may no longer be good.
    QAbstractButton* chip(const QString& text) const
    {
        const QWidget* themes = find<QWidget>("themes");
        for (int i = 0; i < themes->layout()->count(); ++i) {
            auto* chip = qobject_cast<QAbstractButton*>(themes->layout()->itemAt(i)->widget());
            if (chip && chip->isCheckable() && chip->text() == text)
                return chip;
        }
        return nullptr;
    }
};

void save(QWidget& window, const char* name)
{
    // The window takes the height its content needs at the present width, and the events then
    // settle the layout before the picture is taken.
    window.resize(window.width(), window.heightForWidth(window.width()));
    QCoreApplication::processEvents();
    window.grab().save(QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/%1.png").arg(QLatin1String(name)));
}

} // namespace

TEST(SayingFieldsTest, PicturesWithThePanelClosedAndOpen)
{
    SayingDraft draft;
    draft.text = QStringLiteral("The best time to plant a tree was twenty years ago. The second best time is now.");
    draft.credit = QStringLiteral("Proverb");
    draft.rating = 4;
    Form closed(draft);
    closed.show();
    save(closed.window, "saying-fields-closed");

    // Form took its own copy of the draft, so these additions leave the closed form alone. With no
    // flag stored, the details by themselves have to open the second panel.
    draft.kind = Saying::Kind::verse;
    draft.work = QStringLiteral("Leaves of Grass");
    draft.themes = {QStringLiteral("patience"), QStringLiteral("Calm")};
    draft.note = QStringLiteral("Heard at the garden centre.");
    // The picture thus has chips from all three sources: Calm is a suggestion, Gardens a known
    // theme, and patience comes from the draft alone.
    Form open(draft, {QStringLiteral("Gardens")});
    open.show();
    save(open.window, "saying-fields-open");
    EXPECT_TRUE(open.panelShown());
}

TEST(SayingFieldsTest, ThePanelKeepsItsStoredStateAndDetailsOpenIt)
{
    struct Case {
        const char* name;
        // Empty means that nothing is stored at all, which is a different start from a stored
        // false.
        std::optional<bool> stored;
        std::function<void(SayingDraft&)> fill;
        bool open;
    };
    // Rating and credit do not count as details, so the third case stays closed with both set.
    // Each of the last five cases sets a single detail, which must open the panel even against a
    // stored false.
    const Case cases[] = {
        {"plain, never opened", std::nullopt, [](SayingDraft&) {}, false},
        {"plain, left open", true, [](SayingDraft&) {}, true},
        {"plain, left closed", false,
         [](SayingDraft& d) {
             d.rating = 5;
             d.credit = "Me";
         },
         false},
        {"kind", false, [](SayingDraft& d) { d.kind = Saying::Kind::proverb; }, true},
        {"work", false, [](SayingDraft& d) { d.work = "Odes"; }, true},
        {"link", false, [](SayingDraft& d) { d.link = "https://example.org"; }, true},
        {"theme", false, [](SayingDraft& d) { d.themes = {"Calm"}; }, true},
        {"note", false, [](SayingDraft& d) { d.note = "Heard it twice"; }, true},
    };
    for (const Case& c : cases) {
        SayingDraft draft;
        draft.text = QStringLiteral("Text");
        c.fill(draft);
        Form form(draft);
        // The flag is written after the fields were built, so they must take up a value that is
        // newer than their construction.
        if (c.stored)
            form.standard.setBool(SayingFields::showsMoreKey, *c.stored);
        form.show();
        // The panel and the stored flag must both agree with the case. A missing flag counts as
        // closed, so the first case passes with nothing stored.
        EXPECT_EQ(form.panelShown(), c.open) << c.name;
        // Opened by details, it stays open for the next form.
        EXPECT_EQ(form.standard.boolean(SayingFields::showsMoreKey).value_or(false), c.open) << c.name;
    }
}

TEST(SayingFieldsTest, TheDisclosureIsSharedByEveryFormOnScreen)
{
    Form first;
    // A second form over the same draft and defaults, in a window of its own. It is declared after
    // first and so is destroyed before the data it refers to.
    SayingFields second({[&] { return first.draft; }, [&](const SayingDraft& d) { first.draft = d; }}, {}, {},
                        first.standard);
    first.show();
    second.show();
    // isVisibleTo() asks only whether something below second hides the box, not whether second
    // itself is on screen.
    const auto secondOpen = [&] { return second.findChild<QComboBox*>("kind")->isVisibleTo(&second); };
    // The interface is fetched once and read again after the click, so its value has to follow the
    // panel.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(first.disclosure());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Closed");

    QTest::mouseClick(first.disclosure(), Qt::LeftButton);
    EXPECT_TRUE(first.panelShown());
    EXPECT_TRUE(secondOpen());
    EXPECT_EQ(first.standard.boolean(SayingFields::showsMoreKey), true);
    EXPECT_EQ(accessible->text(QAccessible::Value), "Open");

    // Closing from the other form shows that the flag works in both directions and that neither
    // form leads.
    QTest::mouseClick(second.findChild<QAbstractButton*>("disclosure"), Qt::LeftButton);
    EXPECT_FALSE(first.panelShown());
    EXPECT_FALSE(secondOpen());
}

TEST(SayingFieldsTest, TypingWritesStraightIntoTheDraft)
{
    Form form;
    // The work, link and note fields are in the panel, so it has to be open.
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    QTest::keyClicks(form.find<QTextEdit>("text"), QStringLiteral("Roses are red"));
    // Alt is needed for a line break here, since Return alone submits from this field; in the note
    // below, Return alone breaks the line.
    QTest::keyClick(form.find<QTextEdit>("text"), Qt::Key_Return, Qt::AltModifier);
    QTest::keyClicks(form.find<QTextEdit>("text"), QStringLiteral("violets blue"));
    QTest::keyClicks(form.find<QLineEdit>("credit"), QStringLiteral("Anon"));
    QTest::keyClicks(form.find<QLineEdit>("work"), QStringLiteral("Gammer Gurton"));
    QTest::keyClicks(form.find<QLineEdit>("link"), QStringLiteral("https://example.org"));
    QTest::keyClicks(form.find<QTextEdit>("note"), QStringLiteral("One"));
    QTest::keyClick(form.find<QTextEdit>("note"), Qt::Key_Return);
    QTest::keyClicks(form.find<QTextEdit>("note"), QStringLiteral("Two"));

    // Nothing commits the fields before these checks, so the draft must have followed the typing.
    EXPECT_EQ(form.draft.text, "Roses are red\nviolets blue");
    EXPECT_EQ(form.draft.credit, "Anon");
    EXPECT_EQ(form.draft.work, "Gammer Gurton");
    EXPECT_EQ(form.draft.link, "https://example.org");
    EXPECT_EQ(form.draft.note, "One\nTwo");
    EXPECT_EQ(form.submits, 0); // Alt+Return and Return in the note break lines

    // A draft written by someone else shows once the owner says so.
    form.draft = SayingDraft();
    form.draft.text = QStringLiteral("Replaced");
    // Showing a draft must also blank the fields that it leaves empty, which the credit and the
    // note check below.
    form.fields->showDraft();
    EXPECT_EQ(form.find<QTextEdit>("text")->toPlainText(), "Replaced");
    EXPECT_EQ(form.find<QLineEdit>("credit")->text(), "");
    EXPECT_EQ(form.find<QTextEdit>("note")->toPlainText(), "");
}

TEST(SayingFieldsTest, ReturnSubmitsOnceFromTheSingleLineFieldsOnly)
{
    Form form;
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    for (const char* field : {"text", "credit", "work", "link"})
        QTest::keyClick(form.find<QWidget>(field), Qt::Key_Return);
    // Four fields, one submit each: a Return that one of them handled twice would make it 5.
    EXPECT_EQ(form.submits, 4);

    // In the new theme field Return files the theme, and in the note it breaks the line, so the
    // count has to stay at 4.
    QTest::mouseClick(form.find<QAbstractButton>("newThemeButton"), Qt::LeftButton);
    QTest::keyClicks(form.find<QLineEdit>("newTheme"), QStringLiteral("Joy"));
    QTest::keyClick(form.find<QLineEdit>("newTheme"), Qt::Key_Return);
    QTest::keyClick(form.find<QTextEdit>("note"), Qt::Key_Return);
    EXPECT_EQ(form.submits, 4);
    EXPECT_EQ(form.draft.themes, QStringList{"Joy"});
}

TEST(SayingFieldsTest, StarsSetTheRatingAndTheHint)
{
    Form form;
    form.show();
    const QList<QAbstractButton*> stars = form.fields->findChild<StarRating*>()->stars();
    // The list counts from 0, so stars[2] is the third star and gives a rating of 3.
    QTest::mouseClick(stars[2], Qt::LeftButton);
    EXPECT_EQ(form.draft.rating, 3);
    EXPECT_EQ(form.find<QLabel>("ratingHint")->text(), Words::ratingHint(3));
    // A second click on the same star keeps the rating at 3; it neither clears it nor switches the
    // star off.
    QTest::mouseClick(stars[2], Qt::LeftButton);
    EXPECT_EQ(form.draft.rating, 3);
    EXPECT_EQ(form.fields->findChild<StarRating*>()->rating(), 3);
}

TEST(SayingFieldsTest, TheKindPickerAndTheVerseHint)
{
    Form form;
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    QComboBox* kind = form.find<QComboBox>("kind");
    QStringList entries;
    for (int i = 0; i < kind->count(); ++i)
        entries.append(kind->itemText(i));
    // The empty entry takes up an index too, so Proverb is at 2, not 1. choose() finds entries by
    // their text and does not depend on such positions.
    EXPECT_EQ(entries, (QStringList{"Not set", "", "Proverb", "Quote", "Verse", "Note to self"}));

    const auto choose = [&](const char* text) {
        const int index = kind->findText(QString::fromLatin1(text));
        kind->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user, so the signal is sent by hand.
        emit kind->activated(index);
    };
    struct Case {
        const char* entry;
        std::optional<Saying::Kind> kind;
        bool hint;
    };
    // The order makes the hint appear twice and vanish twice, once for another kind and once for
    // no kind at all.
    for (const Case& c : {Case{"Verse", Saying::Kind::verse, true}, Case{"Quote", Saying::Kind::quote, false},
                          Case{"Verse", Saying::Kind::verse, true}, Case{"Not set", std::nullopt, false},
                          Case{"Note to self", Saying::Kind::noteToSelf, false}}) {
        choose(c.entry);
        EXPECT_EQ(form.draft.kind, c.kind) << c.entry;
        EXPECT_EQ(form.find<QLabel>("verseHint")->isVisible(), c.hint) << c.entry;
    }
    EXPECT_EQ(form.find<QLabel>("verseHint")->text(),
              "Alt+Return starts a new line, and Quillet keeps your line breaks.");
}

TEST(SayingFieldsTest, ThemeChipsAndNewThemes)
{
    Form form;
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    using Chips = QList<QPair<QString, bool>>;
    // The chip lists below spell out these four suggestions, so the test stops here if they
    // change.
    ASSERT_EQ(Themes::suggested(), (QStringList{"Focus", "Motivation", "Wit", "Calm"}));
    QLineEdit* newTheme = form.find<QLineEdit>("newTheme");
    QAbstractButton* newThemeButton = form.find<QAbstractButton>("newThemeButton");
    // Files one theme as a user would and checks that the button and the field swap places, then
    // swap back with the field emptied, even when the text adds nothing.
    const auto name = [&](const QString& text) {
        EXPECT_FALSE(newTheme->isVisible());
        QTest::mouseClick(newThemeButton, Qt::LeftButton);
        EXPECT_TRUE(newTheme->isVisible());
        EXPECT_FALSE(newThemeButton->isVisible());
        EXPECT_TRUE(newTheme->hasFocus()); // ready for the theme
        QTest::keyClicks(newTheme, text);
        QTest::keyClick(newTheme, Qt::Key_Return);
        EXPECT_FALSE(newTheme->isVisible());
        EXPECT_TRUE(newThemeButton->isVisible());
        EXPECT_EQ(newTheme->text(), "");
    };

    // A typed theme that a suggestion covers switches that chip on, in the typed spelling.
    name(QStringLiteral("  focus "));
    // The spaces are trimmed and the lower case stays: "  focus " is filed as "focus", while the
    // chip keeps the label "Focus" and no fifth chip appears.
    EXPECT_EQ(form.draft.themes, QStringList{"focus"});
    EXPECT_EQ(form.chips(), (Chips{{"Focus", true}, {"Motivation", false}, {"Wit", false}, {"Calm", false}}));
    // The chip says "Focus" and the draft "focus", so switching off has to ignore case as well.
    QTest::mouseClick(form.chip("Focus"), Qt::LeftButton);
    EXPECT_TRUE(form.draft.themes.isEmpty());

    // Repeats and blanks close the field and change nothing.
    form.draft.themes = {QStringLiteral("hope")};
    form.fields->showDraft();
    // "Hope" repeats "hope" apart from case, so the first spelling stays and no second theme is
    // added.
    name(QStringLiteral("Hope"));
    name(QStringLiteral("   "));
    EXPECT_EQ(form.draft.themes, QStringList{"hope"});

    // A theme of the draft's own is an on chip after the others, gone once switched off.
    EXPECT_EQ(form.chips(),
              (Chips{{"Focus", false}, {"Motivation", false}, {"Wit", false}, {"Calm", false}, {"hope", true}}));
    QTest::mouseClick(form.chip("hope"), Qt::LeftButton);
    // The events run before the count, so that chip changes left to the event loop are done by
    // then.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.draft.themes.isEmpty());
    EXPECT_EQ(form.chips().size(), 4);
    QTest::mouseClick(form.chip("Wit"), Qt::LeftButton);
    EXPECT_EQ(form.draft.themes, QStringList{"Wit"});
    EXPECT_EQ(form.chip("Wit")->isChecked(), true);
}

TEST(SayingFieldsTest, KnownThemesComeAfterTheSuggestionsAndTextsStayPlain)
{
    SayingDraft draft;
    // "CALM" should light the suggested chip "Calm", and the markup should appear letter for
    // letter as a label.
    draft.themes = {QStringLiteral("CALM"), QStringLiteral("<b>bold</b>")};
    Form form(draft, {QStringLiteral("Gardens"), QStringLiteral("wit"), QStringLiteral("R&D")});
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    using Chips = QList<QPair<QString, bool>>;
    // Seven chips: four suggestions, two known themes and one from the draft. The known "wit" adds
    // none, because "Wit" already covers it.
    EXPECT_EQ(form.chips(), (Chips{{"Focus", false},
                                   {"Motivation", false},
                                   {"Wit", false},
                                   {"Calm", true},
                                   {"Gardens", false},
                                   {"R&D", false},
                                   {"<b>bold</b>", true}}));
    // A user's "&" is a letter, not a keyboard mnemonic.
    QAbstractButton* research = form.chip("R&D");
    ASSERT_NE(research, nullptr);
    // Qt buttons turn a letter after "&" into an Alt shortcut. The label must still read "R&D",
    // yet Alt+D must not switch the chip.
    EXPECT_TRUE(research->shortcut().isEmpty());
    QTest::keyClick(&form.window, Qt::Key_D, Qt::AltModifier);
    EXPECT_FALSE(research->isChecked());
    // Switching Calm off removes every spelling of it.
    form.draft.themes = {QStringLiteral("CALM"), QStringLiteral("Joy"), QStringLiteral("calm")};
    form.fields->showDraft();
    // One click takes out both "CALM" and "calm" and leaves "Joy" alone.
    QTest::mouseClick(form.chip("Calm"), Qt::LeftButton);
    EXPECT_EQ(form.draft.themes, QStringList{"Joy"});
}

// From the keys alone, in a dialog as the library's editor holds the form: "New theme" opens its
// field with the focus in it, and Escape or Return there closes that field only, with the focus
// back on "New theme"; the dialog and what was typed in the form stay.
TEST(SayingFieldsTest, TheNewThemeFieldTakesTheFocusAndEscapeClosesOnlyIt)
{
    // Form is not used here because its window is a plain QWidget; Escape matters only in a
    // QDialog, which closes on it.
    MemoryUserDefaults standard;
    standard.setBool(SayingFields::showsMoreKey, true);
    SayingDraft draft;
    QDialog dialog;
    int dismissed = 0;
    // Counts how often the dialog ends, so an Escape that slips through from the field shows up as
    // 1.
    QObject::connect(&dialog, &QDialog::finished, [&] { ++dismissed; });
    auto* column = new QVBoxLayout(&dialog);
    auto* fields =
        new SayingFields({[&] { return draft; }, [&](const SayingDraft& d) { draft = d; }}, {}, {}, standard);
    column->addWidget(fields);
    dialog.show();
    dialog.activateWindow();
    // QApplication::focusWidget() is checked below, and it needs an active window to report the
    // focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTest::keyClicks(fields->findChild<QTextEdit*>(QStringLiteral("text")), QStringLiteral("Still here"));
    auto* button = fields->findChild<QAbstractButton*>(QStringLiteral("newThemeButton"));
    auto* field = fields->findChild<QLineEdit*>(QStringLiteral("newTheme"));
    ASSERT_TRUE(button && field);

    // Opens the field with Space on the focused button, so no mouse is involved, and expects the
    // focus to move into the field.
    const auto open = [&] {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_TRUE(field->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), field);
    };
    open();
    QTest::keyClicks(field, QStringLiteral("Gra"));
    // The half-typed "Gra" must be dropped: it may remain neither in the field nor in the draft's
    // themes.
    QTest::keyClick(field, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dismissed, 0);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_TRUE(draft.themes.isEmpty());
    EXPECT_EQ(draft.text, "Still here");

    // Opened again it starts empty; Return files the theme and also gives the focus back.
    open();
    EXPECT_EQ(field->text(), "");
    QTest::keyClicks(field, QStringLiteral("Grace"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(draft.themes, QStringList{"Grace"});
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), button);
    // Return could also set off a dialog's default button, so the dialog must still be open after
    // the theme is filed.
    EXPECT_TRUE(dialog.isVisible());

    // Escape anywhere else in the form still reaches the dialog.
    QTest::keyClick(button, Qt::Key_Escape);
    // The count goes from 0 to exactly 1, so neither the earlier Escape nor the Return had ended
    // the dialog.
    EXPECT_EQ(dismissed, 1);
}

// A screen reader names each field by the label it sits under or beside, not by its prompt.
TEST(SayingFieldsTest, EveryFieldIsNamedByItsLabel)
{
    Form form;
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    const struct {
        const char* field;
        const char* name;
    } cases[] = {{"text", "The saying"}, {"credit", "Credit"}, {"kind", "Kind"},
                 {"work", "From"},       {"link", "Link"},     {"note", "Note"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // The name is read through the accessibility interface, as a screen reader gets it, and
        // must equal the label's text exactly.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(form.find<QWidget>(c.field));
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), c.name);
    }
}

// A chip switched with the keys keeps the focus, on and off again, though the chips are rebuilt.
TEST(SayingFieldsTest, AChipSwitchedWithTheKeysKeepsTheFocus)
{
    Form form;
    form.standard.setBool(SayingFields::showsMoreKey, true);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form.window));
    // The first round switches Wit on and the second switches it off again, each with the themes
    // expected afterwards.
    for (const QStringList& after : {QStringList{"Wit"}, QStringList{}}) {
        // Looked up anew in each round, since the switch before may have replaced the button.
        QAbstractButton* chip = form.chip("Wit");
        ASSERT_NE(chip, nullptr);
        chip->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip, Qt::Key_Space);
        QCoreApplication::processEvents();
        EXPECT_EQ(form.draft.themes, after);
        // The focused widget is asked for afresh and compared by its text: after a rebuild it may
        // be a different button with the same label.
        auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->text(), "Wit");
    }
}
