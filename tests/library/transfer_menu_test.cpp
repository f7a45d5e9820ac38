/*
 * Takes sayings out of the library and back in through its transfer menu, and checks what each way
 * leaves behind. The fixture answers the file choosers with a fixed path, triggers the menu's own
 * actions and lets events settle; tests then look at the bytes on disk, the import sheet's request
 * and plan, the waiting collection, the beeps and the log. An imported file takes one of two ways:
 * a collection is handed to the offer, a list of sayings to the import sheet. `build()` has to
 * come before anything that uses the window or its menu. The last two tests open the real choosers
 * and answer them from a timer.
 */
#include "library/chosen_file.h"
#include "library/collection_offer.h"
#include "library/import_preview.h"
#include "library/import_sheet.h"
#include "library/library_view.h"
#include "library/make_collection_view.h"
#include "library/transfer_menu.h"
#include "platform/beep.h"
#include "ui/file_dialogs.h"

#include "core/saying_store.h"

#include "library_fixture.h"
#include "support/log_capture.h"
#include "support/printers.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;
using namespace quillet::testing;
using Format = SayingExport::Format;

namespace {

class TransferMenuTest : public LibraryFixture {
protected:
    // A new folder for each test, removed with the fixture, so the fixed file names can't clash
    // between tests.
    QTemporaryDir files;
    int beeps = 0;
    // Counts beeps in place of sounding them while this object lives. It is declared after
    // `beeps`, so it is destroyed first and the lambda can't write to a counter that is gone.
    BeepOverride countBeeps{[this] { ++beeps; }};
    // The file names the menu suggested to the save panel, one for each export through `exportTo`.
    QStringList proposed;

    // The offer is one object for the whole process. A collection left waiting by one test would
    // be found by the next, so it is cleared before and after each.
    void SetUp() override { CollectionOffer::shared().setWaiting(std::nullopt); }
    void TearDown() override { CollectionOffer::shared().setWaiting(std::nullopt); }

    // Needs `build()` first, and gives null when the window shows a section other than the
    // library.
    LibraryView* library() const { return qobject_cast<LibraryView*>(window->sectionView()); }
    TransferMenu* menu() const { return library()->transferMenu(); }

    // Exports to the path as if the user chose it in the save dialog.
    void exportTo(Format format, const QString& path)
    {
        // The panel stays on the menu until another is set, so the lambda holds its own copy of
        // the path. A path in the optional means "chosen"; an empty optional is how a cancelled
        // panel answers.
        menu()->setSavePanel([this, path](QWidget*, const QString& name, Format) {
            proposed.append(name);
            return std::optional<QString>(path);
        });
        menu()->exportItem(format)->trigger();
        settle();
    }
    // Imports the file as if the user chose it in the open dialog.
    void importFrom(const QString& path)
    {
        // The path is passed on as it is, without a look at the file, so tests can also offer a
        // pipe, a folder or a missing name.
        menu()->setOpenPanel([path](QWidget*) { return std::optional<QString>(path); });
        menu()->importItem()->trigger();
        settle();
    }
    // Creates the file or empties an existing one first. The QFile closes as the function returns,
    // so the bytes are on disk before the caller uses the path.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A file that can't be opened gives the same empty bytes as an empty one, so a test that must
    // tell them apart asks `QFile::exists` first.
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Sayings that trip writers up: quotes, commas, line breaks, and text beyond Latin.
    static QList<Saying> awkward()
    {
        QList<Saying> sayings{
            own(1, QStringLiteral("\"Quoted,\" she said, \"and then some.\""), 5),
            own(2, QStringLiteral("Two lines,\nkept together"), 0),
            own(3, QStringLiteral("Терпение и труд всё перетрут"), 3),
            own(4, QStringLiteral("七転び八起き 🌸"), 1),
            own(5, QStringLiteral("الصبر مفتاح الفرج"), 2),
        };
        // A comma, an apostrophe and double quotes in one field: a CSV writer has to quote the
        // field and double the quotes inside it.
        sayings[0].credit = QStringLiteral("O'Brien, \"Jr.\"");
        sayings[1].credit = QStringLiteral("Anon");
        sayings[1].work = QStringLiteral("Songs, Book 2");
        sayings[2].credit = QStringLiteral("Пословица");
        // Resting sayings have to be exported as well; the round trip expects all five back.
        sayings[3].isResting = true;
        return sayings;
    }
};

TEST_F(TransferMenuTest, TheMenuOffersItsItemsAndNeedsSayingsOnlyForTheQuilletFileAndSharing)
{
    build();
    QToolButton* button = library()->transferButton();
    EXPECT_TRUE(button->isVisibleTo(window.get()));
    EXPECT_EQ(button->menu(), menu());
    EXPECT_EQ(button->toolTip(), "Bring in a list of sayings, or take yours out");

    QStringList items;
    // Separators become "--", so the comparison covers the grouping as well as the names and their
    // order.
    for (QAction* action : menu()->actions())
        items.append(action->isSeparator() ? QStringLiteral("--") : action->text());
    EXPECT_EQ(items,
              QStringList({"Paste a List…", "Import from a File…", "--", "Export as Text…", "Export for a Spreadsheet…",
                           "Export as a Quillet File…", "--", "Share as a Collection…"}));

    // An empty list can still be written as text or a spreadsheet.
    EXPECT_TRUE(menu()->exportItem(Format::text)->isEnabled());
    EXPECT_TRUE(menu()->exportItem(Format::csv)->isEnabled());
    EXPECT_FALSE(menu()->exportItem(Format::json)->isEnabled());
    EXPECT_FALSE(menu()->shareItem()->isEnabled());

    // The first saying, resting or not, enables both at once.
    Saying resting = own(1, QStringLiteral("Still waters"));
    // Resting on purpose: what counts is that the list has a saying, not that one is in turn to be
    // shown.
    resting.isResting = true;
    seed({resting});
    EXPECT_TRUE(menu()->exportItem(Format::json)->isEnabled());
    EXPECT_TRUE(menu()->shareItem()->isEnabled());
}

TEST_F(TransferMenuTest, PastingOpensTheImportSheetWithWhatTheClipboardHolds)
{
    build();
    QGuiApplication::clipboard()->setText(QStringLiteral("Less is more — Mies"));
    menu()->pasteItem()->trigger();
    settle();
    ImportSheet* sheet = library()->importSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->request().text, "Less is more — Mies");
    // No file name is what tells a paste from an imported file.
    EXPECT_EQ(sheet->request().fileName, std::nullopt);
    // Each showing has its own id. Kept here because the first sheet is gone once the second paste
    // has settled.
    const QUuid first = sheet->request().id;

    // Another paste is another showing, from the clipboard again.
    QGuiApplication::clipboard()->clear();
    menu()->pasteItem()->trigger();
    settle();
    ASSERT_NE(library()->importSheet(), nullptr);
    EXPECT_NE(library()->importSheet()->request().id, first);
    // An empty clipboard still opens the sheet, with nothing in it, and doesn't bring back the
    // text pasted before.
    EXPECT_EQ(library()->importSheet()->request().text, "");
    // The second sheet takes the place of the first; they don't pile up in the view.
    EXPECT_EQ(library()->findChildren<ImportSheet*>().size(), 1);
}

TEST_F(TransferMenuTest, EveryExportImportedAgainAddsNothingAndReadsBackTheSameSayings)
{
    const QList<Saying> sayings = awkward();
    struct Case {
        Format format;
        QString name;
        bool keepsAll; // the text form writes the work into the credit line and its reader trims
                       // wrapping quotes
    };
    const Case cases[] = {
        {Format::text, "Quillet Sayings.txt", false},
        {Format::csv, "Quillet Sayings.csv", true},
        {Format::json, "Quillet Sayings.json", true},
    };
    build();
    seed(sayings);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Leaves just this format's suggestion in the list for the comparison below.
        proposed.clear();
        const QString path = files.filePath(c.name);
        exportTo(c.format, path);
        EXPECT_EQ(proposed, QStringList{c.name});
        ASSERT_TRUE(QFile::exists(path));

        importFrom(path);
        ImportSheet* sheet = library()->importSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->request().fileName, c.name);
        // The list still holds all five sayings, so each line of the file has to be recognised: 0
        // new and 5 already there. A saying damaged on the way would be counted as new.
        EXPECT_TRUE(sheet->plan().newDrafts.isEmpty());
        EXPECT_EQ(sheet->plan().alreadyThere, sayings.size());
        EXPECT_EQ(sheet->summaryLabel()->text(), "0 new sayings. 5 are in your list already.");
        EXPECT_FALSE(sheet->addButton()->isEnabled());
        // Closes this sheet, so the next format is judged by a sheet of its own.
        sheet->reject();
        settle();

        // Read back into an empty list, every saying comes back as it was written.
        const QList<SayingDraft> drafts = SayingImport::drafts(ChosenFile::decode(read(path)).value_or(QString()));
        // An assertion, because the loop below indexes both lists by the same number.
        ASSERT_EQ(drafts.size(), sayings.size());
        for (qsizetype i = 0; i < sayings.size(); ++i) {
            // The key is looser than the text. The first saying begins and ends with a quote mark;
            // the text form's reader trims that outer pair, and the key still has to be the same
            // for both.
            EXPECT_EQ(SayingImport::key(drafts[i].text), SayingImport::key(sayings[i].text));
            if (c.keepsAll) {
                EXPECT_EQ(drafts[i].text, sayings[i].text);
                EXPECT_EQ(drafts[i].credit, sayings[i].credit);
                EXPECT_EQ(drafts[i].work, sayings[i].work);
                EXPECT_EQ(drafts[i].rating, sayings[i].rating);
            }
        }
    }
}

TEST_F(TransferMenuTest, AFailedExportBeepsLogsAndLeavesNoFileBehind)
{
    build();
    seed(awkward());
    struct Case {
        const char* name;
        QString path;
    };
    QDir(files.path()).mkdir(QStringLiteral("taken"));
    write(QStringLiteral("plain"), "not a folder");
    // Both paths fail by the shape of the file system, not by access rights, so they fail for an
    // administrator too.
    const Case cases[] = {
        {"a folder is where the file would go", files.filePath(QStringLiteral("taken"))},
        {"the folder is a file", files.filePath(QStringLiteral("plain/Quillet Sayings.csv"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        // A new capture for each case, so the count of one error below belongs to this export
        // alone.
        LogCapture log;
        exportTo(Format::csv, c.path);
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.app")), 1)
            << log.text().toStdString();
        EXPECT_TRUE(log.text().startsWith("Exporting the sayings failed: ")) << log.text().toStdString();
        // Longer than its opening words, so a reason follows them.
        EXPECT_TRUE(log.text().size() > QStringLiteral("Exporting the sayings failed: ").size());
    }
    // Nothing half-written lies about: only what was there before.
    EXPECT_EQ(QDir(files.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"plain", "taken"}));
    // The folder in the way is still a folder, and nothing has been put inside it.
    EXPECT_EQ(QDir(files.filePath(QStringLiteral("taken"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(),
              0);
    EXPECT_EQ(read(files.filePath(QStringLiteral("plain"))), "not a folder");
}

TEST_F(TransferMenuTest, AnExportReplacesAFileThatIsThereAndCancellingWritesNothing)
{
    build();
    seed({own(1, QStringLiteral("One"))});
    const QString path = write(QStringLiteral("old.txt"), "old words");
    // The old content is longer than the new: writing over it without emptying the file first
    // would leave "One\nwords".
    exportTo(Format::text, path);
    EXPECT_EQ(read(path), "One\n");
    EXPECT_EQ(beeps, 0);

    // The empty optional is the user's Cancel. It replaces the panel that `exportTo` left on the
    // menu, which would have chosen the old path again.
    menu()->setSavePanel([](QWidget*, const QString&, Format) { return std::optional<QString>(); });
    // The list changes before the cancelled export, so a file written anyway would no longer read
    // "One\n".
    seed({own(2, QStringLiteral("Two"))});
    menu()->exportItem(Format::text)->trigger();
    EXPECT_EQ(read(path), "One\n");
}

TEST_F(TransferMenuTest, OnlyARegularFileOfAtMost16MiBIsRead)
{
    build();
    const QString fifo = files.filePath(QStringLiteral("pipe.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = files.filePath(QStringLiteral("big.txt"));
    {
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // `resize` sets the length without writing the content: 16 × 1024 × 1024 + 1 = 16,777,217
        // bytes, one more than is read.
        ASSERT_TRUE(file.resize(16 * 1024 * 1024 + 1));
    }
    // A collection file padded with blanks to the limit exactly.
    const SharedCollection gran(QStringLiteral("Gran's sayings"), QString(), QString(),
                                {own(1, QStringLiteral("Waste not"))});
    QByteArray padded = gran.data();
    // Adds limit minus present size in blanks, so the file is exactly 16,777,216 bytes long and
    // tests the last size that is accepted.
    padded.append(QByteArray(16 * 1024 * 1024 - padded.size(), ' '));
    const QString justFits = write(QStringLiteral("fits.quillet"), padded);
    struct Case {
        const char* name;
        QString path;
    };
    // A pipe or a device gives no useful length beforehand, and /dev/zero never ends, so the kind
    // of file has to be checked and not just its size.
    const Case refused[] = {
        {"a named pipe (reading it would wait for a writer)", fifo},
        {"a device", QStringLiteral("/dev/zero")},
        {"a folder", files.path()},
        {"a file over 16 MiB", big},
        {"a file that is gone", files.filePath(QStringLiteral("gone.txt"))},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        beeps = 0;
        LogCapture log;
        importFrom(c.path);
        EXPECT_EQ(beeps, 1);
        EXPECT_TRUE(log.text().startsWith("Reading the file ")) << log.text().toStdString();
        // A refused file takes neither of the two ways: no sheet opens and no collection waits.
        EXPECT_EQ(library()->importSheet(), nullptr);
        EXPECT_EQ(CollectionOffer::shared().waiting(), std::nullopt);
    }

    beeps = 0;
    importFrom(justFits);
    EXPECT_EQ(beeps, 0);
    // Equality with the original shows that the file was read to its end and that the blanks
    // changed nothing.
    EXPECT_EQ(CollectionOffer::shared().waiting(), gran);
}

TEST_F(TransferMenuTest, TextIsReadAsUtf8ThenAsUtf16AndOtherwiseNotAtAll)
{
    // Mixes letters beyond Latin with ASCII blanks and a line break. Those ASCII characters matter
    // for the cases without a mark: in UTF-16 each has a zero byte, whose position gives the byte
    // order away.
    const QString words = QStringLiteral("Ĉu vi — 七転び\nLine two");
    // Each code unit in the given byte order, after the mark when asked for.
    auto utf16 = [](const QString& text, bool littleEndian, bool mark = true) {
        QByteArray bytes;
        // Goes through 16-bit units, so a character outside the basic plane would pass as its two
        // halves. The mark goes through the same loop and comes out as FF FE in little-endian
        // order and FE FF in big-endian.
        for (QChar unit : (mark ? QString(QChar(0xFEFF)) : QString()) + text) {
            const char low = char(unit.unicode() & 0xFF);
            const char high = char(unit.unicode() >> 8);
            // For "u", 0x0075, low is 75 and high is 00: little-endian writes 75 00, big-endian 00
            // 75.
            bytes.append(littleEndian ? low : high).append(littleEndian ? high : low);
        }
        return bytes;
    };
    // "Café crème, “quoted” and Œuvre" as Windows writes it for Western Europe.
    const QByteArray windows1252("Caf\xE9 cr\xE8me, \x93quoted\x94 and \x8Cuvre\r\n");
    // Six characters, twelve bytes in UTF-16, and none of them zero. Without a mark nothing shows
    // which order they are in, so such a file is refused and not guessed at.
    const QString han = QStringLiteral("七転び八起き");
    struct Case {
        const char* name;
        // Cases with a NUL inside give their length, since a QByteArray made from a plain literal
        // would end at the first NUL. "h\0i\0" is 4 bytes.
        QByteArray bytes;
        std::optional<QString> text; // nothing: not read at all
    };
    // Of two marks just the first is dropped; the second stays in the text as U+FEFF. With a mark,
    // a stray last byte or a closing NUL is left out, but half a surrogate pair refuses the whole
    // file. NULs in UTF-8 are dropped as long as the rest reads as text. "\x7F" and "ELF" are
    // separate literals because E is a hex digit and would otherwise be taken into the escape.
    const Case cases[] = {
        {"UTF-8", words.toUtf8(), words},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + words.toUtf8(), words},
        {"UTF-8 with its mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFW", QString(QChar(0xFEFF)) + u'W'},
        {"UTF-16 little-endian with its mark", utf16(words, true), words},
        {"UTF-16 big-endian with its mark", utf16(words, false), words},
        {"UTF-16 little-endian without a mark", utf16(words, true, false), words},
        {"UTF-16 big-endian without a mark", utf16(words, false, false), words},
        {"two letters of UTF-16 without a mark", QByteArray("h\0i\0", 4), QStringLiteral("hi")},
        {"Windows-1252", windows1252, std::nullopt},
        {"Windows-1252 of an odd length", windows1252 + "!", std::nullopt},
        {"UTF-8 cut inside a character", QStringLiteral("七").toUtf8().chopped(1), std::nullopt},
        {"UTF-16 with its mark and half a pair of surrogates", utf16(QStringLiteral("a") + QChar(0xD83D), true), std::nullopt},
        {"UTF-16 with its mark and an odd byte", utf16(words, true) + "x", words},
        {"UTF-16 with its mark and a NUL at the end", utf16(words + QChar(0), false), words},
        {"UTF-16 without a mark or a single ASCII character", utf16(han, true, false), std::nullopt},
        // A NUL the program that wrote the file left behind: the text is still UTF-8.
        {"UTF-8 with a NUL at the end", QByteArray("Be kind, always.\n\0", 18), QStringLiteral("Be kind, always.\n")},
        {"UTF-8 of an odd length with a NUL at the end", QByteArray("Be kind, always!\0", 17),
         QStringLiteral("Be kind, always!")},
        {"UTF-8 with a NUL inside", QByteArray("Be kind,\0 always.", 18), QStringLiteral("Be kind, always.")},
        {"UTF-8 with NULs, half of it like UTF-16", QByteArray("ok\0 \0", 6),
         QStringLiteral("ok ")},
        {"binary bytes with NULs", QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0", 18), std::nullopt},
        {"nothing", QByteArray(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares optionals, so "not read at all" and "read, and empty" are different results:
        // the last case has to give an empty string.
        EXPECT_EQ(ChosenFile::decode(c.bytes), c.text);
    }

    build();
    // The same decoding once more through the menu, with a file name that is itself beyond ASCII.
    importFrom(write(QStringLiteral("Sprüche.txt"), utf16(words, true)));
    ASSERT_NE(library()->importSheet(), nullptr);
    EXPECT_EQ(library()->importSheet()->request().text, words);
    library()->importSheet()->reject();
    settle();

    // A file in another encoding offers nothing to add, rather than words with letters missing,
    // and says why and what to do; a list of Quillet's own in it too, rather than calling it
    // damaged.
    for (const QString& name : {QStringLiteral("Westen.csv"), QStringLiteral("Westen.json")}) {
        SCOPED_TRACE(name.toStdString());
        // The first line is plain ASCII and would read well; the bytes after it are neither UTF-8
        // nor UTF-16, and that refuses the file as a whole.
        importFrom(write(name, "text,credit\n" + windows1252));
        ImportSheet* sheet = library()->importSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->request().fileName, name);
        // Unlike a pipe or a file that is too big, this one does open the sheet, with empty text,
        // so that there is a place to explain what to do.
        EXPECT_EQ(sheet->request().text, QString());
        EXPECT_TRUE(sheet->plan().newDrafts.isEmpty());
        EXPECT_EQ(sheet->summaryLabel()->text(),
                  "The letters in this file are in a form Quillet can't read: it reads UTF-8 and UTF-16. Save it as "
                  "UTF-8 (in a spreadsheet, as CSV UTF-8) and import it again.");
        EXPECT_FALSE(sheet->addButton()->isEnabled());
        sheet->reject();
        settle();
    }
    // An empty file is read: there is simply nothing in it yet.
    importFrom(write(QStringLiteral("Empty.csv"), QByteArray()));
    ASSERT_NE(library()->importSheet(), nullptr);
    // The request's text is empty in both situations; this sentence is what sets an empty file
    // apart from an unreadable one.
    EXPECT_EQ(library()->importSheet()->summaryLabel()->text(), "Nothing to add yet.");
}

TEST_F(TransferMenuTest, ACollectionFileIsOfferedWhateverItsNameAndAJsonListGoesToTheSheet)
{
    build();
    SharedCollection gran(QStringLiteral("Gran's sayings"), QStringLiteral("Ann"), QString(),
                          {own(1, QStringLiteral("Waste not"))});
    // The name says plain text and the content is a collection: the content decides.
    importFrom(write(QStringLiteral("from gran.txt"), gran.data()));
    EXPECT_EQ(CollectionOffer::shared().waiting(), gran);
    EXPECT_EQ(library()->importSheet(), nullptr);
    // Takes the collection away again, so that an offer found after the next import could come
    // just from that file.
    CollectionOffer::shared().setWaiting(std::nullopt);
    settle();

    const QList<Saying> list{own(1, QStringLiteral("Waste not"))};
    importFrom(write(QStringLiteral("list.json"), SayingExport::json(list)));
    EXPECT_EQ(CollectionOffer::shared().waiting(), std::nullopt);
    ASSERT_NE(library()->importSheet(), nullptr);
    EXPECT_EQ(library()->importSheet()->request().fileName, "list.json");
    // The same saying as in the collection counts as new, because an offered collection adds
    // nothing to the list by itself.
    EXPECT_EQ(library()->importSheet()->plan().newDrafts.size(), 1);

    // Cancelling the dialog does nothing.
    library()->importSheet()->reject();
    // The sheet has to be gone before the cancelled import, or the last check would find this one.
    settle();
    menu()->setOpenPanel([](QWidget*) { return std::optional<QString>(); });
    menu()->importItem()->trigger();
    settle();
    EXPECT_EQ(library()->importSheet(), nullptr);
}

TEST_F(TransferMenuTest, SharingAsACollectionOpensTheSheetThatMakesOne)
{
    build();
    // The share item is disabled while the list is empty, and triggering a disabled action does
    // nothing.
    seed({own(1, QStringLiteral("Waste not"))});
    menu()->shareItem()->trigger();
    settle();
    MakeCollectionView* maker = library()->collectionMaker();
    ASSERT_NE(maker, nullptr);
    EXPECT_TRUE(maker->isVisible());
    // Sharing again while the sheet is open keeps the one that is there, along with whatever has
    // been entered in it.
    menu()->shareItem()->trigger();
    settle();
    EXPECT_EQ(library()->collectionMaker(), maker);
    EXPECT_EQ(library()->findChildren<MakeCollectionView*>().size(), 1);
}

} // namespace

TEST_F(TransferMenuTest, TheFileChooserHasAShortTitleItsHintInsideAndRoomForItsColumns)
{
    build();
    QString title;
    QString hint;
    QSize size;
    bool onScreen = false;
    // Set before the chooser opens, because `askForFile` doesn't return until it is closed. The
    // chooser runs its own event loop, and the timer fires inside it.
    QTimer::singleShot(0, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(shown); d && d->isVisible())
                dialog = d;
        }
        ASSERT_TRUE(dialog);
        settle();
        title = dialog->windowTitle();
        if (auto* label = dialog->findChild<QLabel*>("hint"))
            hint = label->text();
        // Title, hint, size and position are copied out while the dialog exists; the checks run
        // after it has closed.
        size = dialog->size();
        onScreen = dialog->screen()->availableGeometry().contains(dialog->frameGeometry());
        // Ends the chooser's event loop, and `askForFile` returns without a path.
        dialog->reject();
    });
    EXPECT_FALSE(TransferMenu::askForFile(window.get()));
    EXPECT_EQ(title, "Import from a File");
    EXPECT_EQ(hint, "Choose a list of sayings: a text file, a spreadsheet saved as CSV, or a Quillet file.");
    // The wanted size, cut down where the screen is smaller. Width and height are limited
    // separately, so a low, wide screen takes away height alone.
    EXPECT_EQ(size, QSize(fileDialogWidth, fileDialogHeight).boundedTo(window->screen()->availableGeometry().size()));
    EXPECT_TRUE(onScreen);
}

TEST_F(TransferMenuTest, EachSaveChooserIsTitledWithWhatItSaves)
{
    build();
    struct Case {
        // Held as a function because the call blocks until the chooser closes: the timer that
        // answers it has to be set first.
        std::function<std::optional<QString>()> ask;
        QString title;
    };
    const Case cases[] = {
        {[this] { return TransferMenu::askWhereToSave(window.get(), QStringLiteral("Quillet Sayings.txt"), Format::text); },
         QStringLiteral("Export Sayings")},
        {[this] { return TransferMenu::askWhereToSave(window.get(), QStringLiteral("Quillet Sayings.csv"), Format::csv); },
         QStringLiteral("Export Sayings")},
        {[this] { return MakeCollectionView::askWhereToSave(window.get(), QStringLiteral("Gran.quillet")); },
         QStringLiteral("Save Collection")},
    };
    for (const Case& c : cases) {
        // Starts empty for each case, so if no chooser is seen the comparison below fails and
        // doesn't pass on the previous title.
        QString title;
        QTimer::singleShot(0, [&] {
            for (QWidget* shown : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QFileDialog*>(shown); dialog && dialog->isVisible()) {
                    title = dialog->windowTitle();
                    // Cancels the chooser, which lets `ask` return; its empty result is expected
                    // below.
                    dialog->reject();
                }
            }
        });
        EXPECT_FALSE(c.ask());
        EXPECT_EQ(title, c.title);
    }
}
