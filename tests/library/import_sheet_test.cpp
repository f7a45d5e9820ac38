/*
 * Exercises the import sheet from the text it is given to the sayings that land in the store. Text
 * reaches the sheet as a paste, with an editor, or as a named file, without one; it is read into a
 * plan that feeds the summary, the preview and the add button. The fixture's show() takes a
 * request through the library view and returns the sheet that results. Several tests depend on
 * timing: typing is read only after a pause and a long paste fills the editor in pieces, so some
 * checks must run before events are processed again. Other tests write pictures to disk or compare
 * pixels.
 */
#include "library/import_preview.h"
#include "library/import_sheet.h"
#include "library/library_view.h"
#include "library/saying_list_model.h"
#include "library/segmented_control.h"
#include "library/transfer_menu.h"

#include "core/saying_export.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include "library_fixture.h"
#include "support/focus_ring.h"
#include "support/printers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// A clippings file as an e-reader writes it, with `count` highlights of different books.
QString clippings(int count)
{
    // Each entry is a title line, a details line, a blank line, the highlight and a row of equals
    // signs. The number in the highlight makes every text different, so none is dropped as a
    // repeat.
    QString text;
    for (int i = 0; i < count; ++i) {
        // Titles repeat after 300 entries and writers after 97. Entry 300 is therefore "Book 0"
        // again, but by "Some 9" (300 - 3 * 97), where entry 0 has "Some 0".
        text += QChar(0xFEFF) + QStringLiteral("Book %1 (Writer, Some %2)\r\n").arg(i % 300).arg(i % 97);
        text += QStringLiteral(
                    "- Your Highlight on page %1 | Location %2-%3 | Added on Monday, 1 May 2023 07:30:00\r\n\r\n")
                    .arg(i)
                    .arg(i * 3)
                    .arg(i * 3 + 2);
        text += QStringLiteral("Highlight number %1, a line worth keeping from a book worth reading.\r\n==========\r\n")
                    .arg(i);
    }
    return text;
}

class ImportSheetTest : public LibraryFixture {
protected:
    // Gives nullptr when the window shows another section, so the tests here count on build()
    // opening the library.
    LibraryView* library() const { return qobject_cast<LibraryView*>(window->sectionView()); }

    // No file name means a paste. Tests may call this again while a sheet is up; the pointer
    // returned is then the new sheet, and the old one should not be used any more.
    ImportSheet* show(const QString& text, std::optional<QString> fileName = std::nullopt)
    {
        ImportRequest request;
        request.text = text;
        request.fileName = std::move(fileName);
        library()->showImport(request);
        settle();
        return library()->importSheet();
    }
    // Reads the drafts from the preview and not from the plan, so the comparison covers what the
    // user is shown.
    static QStringList previewed(const ImportSheet* sheet)
    {
        QStringList texts;
        for (const SayingDraft& draft : sheet->preview()->drafts())
            texts.append(draft.text);
        return texts;
    }
    // Types into the paste editor and waits until the typing pause is over.
    static void typeAndPause(ImportSheet* sheet, const QString& text)
    {
        // This replaces the whole text of the editor, where key clicks would add to it.
        sheet->editor()->setPlainText(text);
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->isReadPending(), 5000);
    }
    // The macro has to be a string literal, because it is joined to the slash when the file is
    // compiled.
    static QString dir(const QString& name) { return QString(QUILLET_SCREENSHOT_DIR "/") + name; }
};

TEST_F(ImportSheetTest, TheHeadingIsTheFileNameWithoutItsLastExtension)
{
    // Only the last dot starts an extension, so "list.tar.txt" keeps "list.tar". A dot at the very
    // front starts none, which leaves ".hidden" whole.
    const std::pair<std::optional<QString>, QString> cases[] = {
        {QStringLiteral("Quotes.txt"), "Quotes"},   {QStringLiteral("list.tar.txt"), "list.tar"},
        {QStringLiteral("notes"), "notes"},         {QStringLiteral(".hidden"), ".hidden"},
        {QStringLiteral(".hidden.txt"), ".hidden"}, {std::nullopt, "Paste a list"},
    };
    for (const auto& [name, heading] : cases)
        EXPECT_EQ(ImportSheet::heading(name), heading) << name.value_or("(paste)").toStdString();
}

TEST_F(ImportSheetTest, CountedTextsReadInTheSingularForOne)
{
    using Trouble = ImportSheet::Trouble;
    struct Case {
        Trouble trouble;
        int fresh;
        int already;
        QString summary;
        QString button;
    };
    const Case cases[] = {
        {Trouble::damaged, 0, 0, "That file couldn't be read as a Quillet list, so nothing will be added.",
         "Add Sayings"},
        {Trouble::unreadableLetters, 0, 0,
         "The letters in this file are in a form Quillet can't read: it reads UTF-8 and UTF-16. Save it as UTF-8 "
         "(in a spreadsheet, as CSV UTF-8) and import it again.",
         "Add Sayings"},
        {Trouble::none, 0, 0, "Nothing to add yet.", "Add Sayings"},
        {Trouble::none, 1, 0, "1 new saying.", "Add 1 Saying"},
        {Trouble::none, 2, 0, "2 new sayings.", "Add 2 Sayings"},
        {Trouble::none, 0, 3, "0 new sayings. 3 are in your list already.", "Add Sayings"},
        {Trouble::none, 1, 1, "1 new saying. 1 is in your list already.", "Add 1 Saying"},
    };
    build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        // The plan is put together by hand, so summary() can be checked for counts and troubles
        // that a plain paste cannot produce.
        SayingImport::Plan plan;
        for (int i = 0; i < c.fresh; ++i) {
            SayingDraft draft;
            draft.text = QStringLiteral("New %1").arg(i);
            plan.newDrafts.append(draft);
        }
        plan.alreadyThere = c.already;
        EXPECT_EQ(ImportSheet::summary(c.trouble, plan), c.summary);

        // The same through a sheet, when it can be made from a text.
        if (c.trouble != Trouble::none || c.already > 0)
            continue;
        QStringList lines;
        for (const SayingDraft& draft : plan.newDrafts)
            lines.append(draft.text);
        // With no drafts the joined text is empty, so the first of these sheets is an empty paste.
        // One or two drafts give one line each.
        ImportSheet* sheet = show(lines.join(u'\n'));
        EXPECT_EQ(sheet->summaryLabel()->text(), c.summary);
        EXPECT_EQ(sheet->addButton()->text(), c.button);
        // Each sheet is dismissed before the next case, and nothing is added, so the counts of
        // later cases are not changed by earlier ones.
        sheet->reject();
        settle();
    }
}

TEST_F(ImportSheetTest, AnEmptyPasteWaitsForTypingAndReadsTheTextOnlyOnceItPauses)
{
    build();
    ImportSheet* sheet = show(QString());
    EXPECT_EQ(sheet->headingLabel()->text(), "Paste a list");
    EXPECT_TRUE(sheet->hintText()->isVisible());
    EXPECT_TRUE(sheet->hintText()->text().startsWith("One saying a line"));
    ASSERT_NE(sheet->editor(), nullptr);
    EXPECT_EQ(sheet->editor()->toPlainText(), "");
    EXPECT_FALSE(sheet->preview()->isVisible());
    EXPECT_EQ(sheet->summaryLabel()->text(), "Nothing to add yet.");
    EXPECT_FALSE(sheet->addButton()->isEnabled());
    EXPECT_EQ(sheet->addButton()->text(), "Add Sayings"); // no count of nothing

    // Each keystroke only restarts the pause: nothing is read while typing goes on.
    QTest::keyClicks(sheet->editor(), QStringLiteral("Less is more"));
    // These two checks follow the typing directly. Waiting here would give the pause time to run
    // out and the text would be read.
    EXPECT_TRUE(sheet->isReadPending());
    EXPECT_EQ(sheet->summaryLabel()->text(), "Nothing to add yet.");
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isReadPending(), 5000);
    EXPECT_EQ(previewed(sheet), QStringList{"Less is more"});
    EXPECT_TRUE(sheet->preview()->isVisible());
    // One draft gives a single row, the same 66 that heightFor(1) returns.
    EXPECT_EQ(sheet->preview()->height(), 66);
    EXPECT_EQ(sheet->summaryLabel()->text(), "1 new saying.");
    EXPECT_TRUE(sheet->addButton()->isEnabled());
    EXPECT_EQ(sheet->addButton()->text(), "Add 1 Saying");
}

TEST_F(ImportSheetTest, AJsonFileThatIsNotAQuilletListIsDamagedWhateverItHolds)
{
    build();
    const QString lines = QStringLiteral("First line\nSecond line");
    // The extension is recognised in capitals too. The same two lines are shown below as a .txt
    // file and give two sayings, so it is the name that makes the difference here.
    ImportSheet* damaged = show(lines, QStringLiteral("Quotes.JSON"));
    EXPECT_EQ(damaged->headingLabel()->text(), "Quotes");
    EXPECT_EQ(damaged->summaryLabel()->text(),
              "That file couldn't be read as a Quillet list, so nothing will be added.");
    EXPECT_FALSE(damaged->hintText()->isVisible());
    EXPECT_FALSE(damaged->preview()->isVisible());
    EXPECT_FALSE(damaged->addButton()->isEnabled());
    EXPECT_EQ(damaged->addButton()->text(), "Add Sayings");
    // A file has no editor, so callers must check the pointer before using it.
    EXPECT_EQ(damaged->editor(), nullptr);

    ImportSheet* text = show(lines, QStringLiteral("Quotes.txt"));
    EXPECT_EQ(previewed(text), QStringList({"First line", "Second line"}));
    EXPECT_EQ(text->hintText()->text(), "Here is what Quillet found. Add them and they join your list.");
    EXPECT_TRUE(text->hintText()->isVisible());
    EXPECT_EQ(text->summaryLabel()->text(), "2 new sayings.");
}

TEST_F(ImportSheetTest, KnownRepeatedAndBlankEntriesAreNotNew)
{
    build();
    seed({own(1, QStringLiteral("Waste not, want not"))});
    // Blank entries count for nothing; a repeat within the list counts as already there.
    ImportSheet* sheet = show(QStringLiteral("\"waste NOT,  want not!\"\n\nFresh start\n\n   \n\nfresh   START"),
                              QStringLiteral("list.txt"));
    // Matching ignores case, punctuation, quotes and extra spaces. The first entry is known from
    // the seed, "Fresh start" is new, the entry of spaces is skipped and "fresh   START" repeats
    // the second, which makes one new and two already there.
    EXPECT_EQ(previewed(sheet), QStringList{"Fresh start"});
    EXPECT_EQ(sheet->plan().alreadyThere, 2);
    EXPECT_EQ(sheet->summaryLabel()->text(), "1 new saying. 2 are in your list already.");

    // All known: no hint, no preview, the button off.
    ImportSheet* known = show(QStringLiteral("Waste not, want not"), QStringLiteral("list.txt"));
    EXPECT_FALSE(known->hintText()->isVisible());
    EXPECT_FALSE(known->preview()->isVisible());
    EXPECT_EQ(known->summaryLabel()->text(), "0 new sayings. 1 is in your list already.");
    EXPECT_FALSE(known->addButton()->isEnabled());
    EXPECT_EQ(known->addButton()->text(), "Add Sayings");
}

TEST_F(ImportSheetTest, ThePreviewGrowsWithItsRowsUpTo300Points)
{
    // Each row takes 58 and 8 is added once: 4 rows give 4 * 58 + 8 = 240 and 5 give 298. Six
    // would need 356 and are held at 300.
    const std::pair<int, int> cases[] = {{1, 66}, {4, 240}, {5, 298}, {6, 300}, {20000, 300}};
    for (const auto& [count, height] : cases)
        EXPECT_EQ(ImportPreview::heightFor(count), height) << count;
}

// A row has a second line only for a credit or stars to put on it.
TEST_F(ImportSheetTest, ARowWithoutACreditOrStarsHasNoSecondLine)
{
    const auto draft = [](const QString& credit, int rating) {
        SayingDraft d;
        d.text = QStringLiteral("Waste not, want not.");
        d.credit = credit;
        d.rating = rating;
        return d;
    };
    // The preview stands alone here, without a sheet, and its width is fixed so that the rows are
    // laid out alike.
    ImportPreview preview;
    preview.setFixedWidth(480);
    // Row 0 has neither credit nor stars, row 1 has only a credit and row 2 has only stars.
    preview.setDrafts({draft(QString(), 0), draft(QStringLiteral("Gran"), 0), draft(QString(), 3)});
    preview.show();
    // Row heights are read from the laid-out list, so the widget has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const auto rowHeight = [&](int row) { return preview.list()->visualRect(preview.list()->model()->index(row, 0)).height(); };
    const int credited = rowHeight(1);
    EXPECT_EQ(rowHeight(2), credited) << "stars alone keep the line";
    // One line of text less the caption's line.
    EXPECT_LE(rowHeight(0), credited - QFontMetrics(Styles::font(Styles::TextStyle::caption)).lineSpacing());
}

TEST_F(ImportSheetTest, AddingAddsWhatIsShownThenCloses)
{
    build();
    ImportSheet* sheet = show(QStringLiteral("One — Ann\nTwo"));
    // The sheet is deleted once it closes. The guarded pointer turns null then, while the plain
    // one must not be used after the click.
    QPointer<ImportSheet> watch(sheet);
    // Added the moment after typing, the text as it stands is what counts.
    sheet->editor()->appendPlainText(QStringLiteral("Three"));
    // The click has to come while the read is still pending, or the test would not show that
    // adding reads the newest text first.
    ASSERT_TRUE(sheet->isReadPending());
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(watch.isNull());
    QStringList texts;
    for (const Saying& saying : model->store().sayings())
        texts.append(saying.text);
    EXPECT_EQ(texts, QStringList({"One", "Two", "Three"}));
    // The dash splits "One — Ann" into a text and a credit, so only "One" appears in the list of
    // texts.
    EXPECT_EQ(model->store().sayings().first().credit, "Ann");
    // The list was empty before, so adding also has to choose a saying to show.
    EXPECT_TRUE(model->current().has_value());
}

TEST_F(ImportSheetTest, AddingAListIsOneChangeForEveryoneWhoFollowsTheSayings)
{
    build();
    // Five stars put this saying ahead of the unrated highlights in the expected order.
    seed({own(1, QStringLiteral("Already here"), 5)});
    model->ensureCurrent(now);
    ImportSheet* sheet = show(clippings(300), QStringLiteral("My Clippings.txt"));
    SayingListModel& list = library()->listModel();
    // The spies are made after the seeding, the first choice of a current saying and the opening
    // of the sheet, so they count only what the add button causes.
    QSignalSpy listChanges(&model->store(), &SayingStore::sayingsChanged);
    QSignalSpy currentChanges(model.get(), &SayingModel::currentChanged);
    QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&list, &QAbstractItemModel::rowsInserted);
    QSignalSpy moves(&list, &QAbstractItemModel::layoutChanged);
    QTest::mouseClick(sheet->addButton(), Qt::LeftButton);
    settle();

    EXPECT_EQ(listChanges.count(), 1);
    EXPECT_EQ(currentChanges.count(), 1);
    // The list may announce the change as a reset, an insertion or a new layout, but only once in
    // all. One signal per saying would give 300.
    EXPECT_EQ(resets.count() + inserts.count() + moves.count(), 1);
    // The list ends as a listing from scratch would show it: most loved, then the newest first.
    QStringList expected = {QStringLiteral("Already here")};
    // Highlights added together keep the order of the file, with number 0 first.
    for (int i = 0; i < 300; ++i)
        expected.append(QStringLiteral("Highlight number %1, a line worth keeping from a book worth reading.").arg(i));
    QStringList listed;
    for (const Saying& saying : list.sayings())
        listed.append(saying.text);
    EXPECT_EQ(listed, expected);
    // The 300 highlights and the one seeded saying.
    EXPECT_EQ(library()->filterSwitch()->segment(0)->text(), "All 301");
}

TEST_F(ImportSheetTest, ALongPasteIsPreviewedAtOnceWhileTheEditorFillsAPieceAtATime)
{
    build();
    const QString paste = clippings(5000);
    QString lines = paste;
    // The editor gives its text back with plain line feeds, so the expected text must have them
    // too.
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The request is sent without show(), whose settle() would run before the checks that need a
    // half-filled editor.
    ImportRequest request;
    request.text = paste;
    library()->showImport(request);
    ImportSheet* sheet = library()->importSheet();
    // The plan comes from the full request text, so it is complete before the editor is.
    EXPECT_EQ(sheet->plan().newDrafts.size(), 5000);
    EXPECT_EQ(sheet->preview()->drafts().size(), 5000);
    EXPECT_TRUE(sheet->isLoading());
    EXPECT_LT(sheet->editor()->toPlainText().size(), lines.size());
    QTRY_VERIFY_WITH_TIMEOUT(!sheet->isLoading(), 10000);
    EXPECT_EQ(sheet->editor()->toPlainText(), lines);

    // Adding while the editor still fills adds the whole paste.
    library()->showImport(request);
    ImportSheet* again = library()->importSheet();
    ASSERT_TRUE(again->isLoading());
    // Called directly, with no events handled since the sheet opened, so the editor still holds
    // only part of the paste.
    again->addSayings();
    // The first sheet was never added, so all 5000 come from this one; reading the editor instead
    // of the paste would give fewer.
    EXPECT_EQ(model->store().sayings().size(), 5000);
}

TEST_F(ImportSheetTest, CancellingAddsNothingAndTheNextPasteStartsFromTheClipboard)
{
    build();
    // Set before the menu item is triggered, since the sheet starts with what the clipboard holds
    // at that moment.
    QGuiApplication::clipboard()->setText(QStringLiteral("From the clipboard"));
    library()->transferMenu()->pasteItem()->trigger();
    settle();
    ImportSheet* sheet = library()->importSheet();
    typeAndPause(sheet, QStringLiteral("Edited away"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    settle();
    EXPECT_EQ(library()->importSheet(), nullptr);
    EXPECT_TRUE(model->store().sayings().isEmpty());

    library()->transferMenu()->pasteItem()->trigger();
    settle();
    // The edit in the cancelled sheet is gone and the clipboard was not changed by it, so the new
    // sheet starts from the first text again.
    EXPECT_EQ(library()->importSheet()->editor()->toPlainText(), "From the clipboard");
}

TEST_F(ImportSheetTest, TheCountsFollowTheOwnListWhileTheSheetIsUp)
{
    build();
    ImportSheet* sheet = show(QStringLiteral("Alpha\nBeta"), QStringLiteral("list.txt"));
    EXPECT_EQ(sheet->summaryLabel()->text(), "2 new sayings.");
    // The own list changes while the sheet is open. "alpha" matches "Alpha" without regard to
    // case, which moves one of the two new sayings to the known ones.
    seed({own(1, QStringLiteral("alpha"))});
    // Polled, because the sheet may count again a little after the change.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->summaryLabel()->text(), QStringLiteral("1 new saying. 1 is in your list already."),
                              5000);
    EXPECT_EQ(previewed(sheet), QStringList{"Beta"});
}

TEST_F(ImportSheetTest, PicturesOfTheMenuAndTheSheet)
{
    build();
    seed({own(1, QStringLiteral("Well begun is half done")), own(2, QStringLiteral("Know thyself"), 5)});
    // Saving a picture does not create directories, so the folder is made first; mkpath() also
    // succeeds when it exists already.
    QDir().mkpath(QStringLiteral(QUILLET_SCREENSHOT_DIR));
    TransferMenu* menu = library()->transferMenu();
    // popup() returns at once, where exec() would block the test until the menu closed. The point
    // is the lower left corner of the button.
    menu->popup(library()->transferButton()->mapToGlobal(QPoint(0, library()->transferButton()->height())));
    settle();
    EXPECT_TRUE(menu->grab().save(dir(QStringLiteral("transfer-menu.png"))));
    menu->hide();

    window->grab().save(dir(QStringLiteral("library-with-transfer-button.png")));

    // The three lines show a credit after a dash, a saying that is already in the list, and a
    // credit in brackets.
    ImportSheet* paste = show(QStringLiteral("Less is more — Mies van der Rohe\n"
                                             "Well begun is half done\n"
                                             "The obstacle is the way (Marcus Aurelius)"));
    // Fits the sheet to its contents before it is drawn.
    paste->adjustSize();
    EXPECT_TRUE(paste->grab().save(dir(QStringLiteral("import-sheet-paste.png"))));

    // A Quillet file carries stars.
    QList<Saying> rated{own(11, QStringLiteral("Fortune favours the bold."), 4),
                        own(12, QStringLiteral("What we learn with pleasure we never forget."), 1),
                        own(13, QStringLiteral("Слово — серебро, молчание — золото."), 0)};
    rated[0].credit = QStringLiteral("Virgil");
    // The name has to end in .json here, with text that is a real export, to take the path of a
    // Quillet list. The export is UTF-8 bytes and is decoded because a request carries a QString.
    ImportSheet* list = show(QString::fromUtf8(SayingExport::json(rated)), QStringLiteral("Favourites.json"));
    EXPECT_EQ(list->plan().newDrafts.size(), 3);
    list->adjustSize();
    EXPECT_TRUE(list->grab().save(dir(QStringLiteral("import-sheet-quillet-file.png"))));

    ImportSheet* file = show(clippings(20000), QStringLiteral("My Clippings.txt"));
    EXPECT_EQ(file->plan().newDrafts.size(), 20000);
    // The expected number is formatted with the default locale, so the test holds whether or not
    // thousands are grouped, and with any separator.
    const QString count = QLocale().toString(20000);
    EXPECT_EQ(file->summaryLabel()->text(), QStringLiteral("%1 new sayings.").arg(count));
    EXPECT_EQ(file->addButton()->text(), QStringLiteral("Add %1 Sayings").arg(count));
    EXPECT_EQ(file->preview()->height(), 300);
    file->adjustSize();
    EXPECT_TRUE(file->grab().save(dir(QStringLiteral("import-sheet-clippings.png"))));
}

} // namespace

// The box round the paste editor shows the focus ring while the editor has the keyboard, in the
// light and the dark appearance.
TEST_F(ImportSheetTest, ThePasteBoxShowsTheFocusRingWhileItsEditorHasTheKeyboard)
{
    build();
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        ImportSheet* sheet = show(QString());
        ASSERT_TRUE(sheet && sheet->editor());
        // Only the sheet gets the palette, so the application's own colours stay as they are for
        // other tests.
        sheet->setPalette(dark ? Styles::darkPalette() : QApplication::style()->standardPalette());
        sheet->activateWindow();
        // The editor can take the keyboard focus only in an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        QWidget* box = sheet->editor()->parentWidget();
        // grab() takes a rectangle in the sheet's own coordinates, so the box's position is mapped
        // to the sheet first.
        const QRect area(box->mapTo(sheet, QPoint(0, 0)), box->size());
        // Both pictures are brought to one format without transparency, so their pixels can be
        // compared directly.
        const auto picture = [&] { return sheet->grab(area).toImage().convertToFormat(QImage::Format_RGB32); };
        sheet->editor()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(sheet->editor()->hasFocus());
        FocusPictures pictures;
        pictures.focused = picture();
        // Moving the focus to another button in the same sheet leaves the box otherwise unchanged,
        // so the two pictures should differ only by the ring.
        sheet->findChild<QPushButton*>("cancel")->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        pictures.plain = picture();
        EXPECT_GE(weakestRingSide(pictures), 3.0);
        // Closed so that the next appearance starts with a new sheet and the default palette.
        sheet->close();
        settle();
    }
}
