/*
 * Opens the sheet for making a collection over a model with three sayings and works it as a user
 * would, with clicks on rows, typing, Return and Escape. What was chosen is read back from the
 * rows, the count label, the theme picker and the collection itself. Saving and sharing are cut
 * off at their outer ends: a lambda answers for the save panel, and another takes the place of the
 * share button's files. Saved files are real ones, read back from disk. The sheet depends on the
 * model, the stored defaults and the parent window, so all three must outlive it.
 */
#include "library/make_collection_view.h"

#include "library/collection_choice_list.h"
#include "library/share_files_button.h"

#include "platform/beep.h"

#include "support/log_capture.h"
#include "support/model_fixture.h"
#include "support/printers.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quillet;
using quillet::testing::LogCapture;

namespace {

// Each draft carries a note and a rating, so that the save test has something private to look for
// in the written file.
SayingDraft draft(const QString& text, const QString& credit = {}, QStringList themes = {})
{
    SayingDraft d;
    d.text = text;
    d.credit = credit;
    d.themes = std::move(themes);
    d.note = QStringLiteral("private note");
    d.rating = 5;
    return d;
}

class MakeCollectionViewTest : public quillet::testing::ModelFixture {
protected:
    void SetUp() override
    {
        model = make(Date(700000000));
        // Added one after another: the last one is the newest.
        int second = 0;
        // The dates run from 700000001 to 700000003, which puts "Early to bed." in row 0 and
        // "Waste not, want not." in row 2. The row numbers in the tests rely on this order.
        for (const SayingDraft& d :
             {draft("Waste not, want not.", "Gran", {"home"}), draft("Mind the step.", "", {"home"}),
              draft("Early to bed.", "Franklin", {"Garden"})})
            model->store().add(d, Date(700000000 + ++second));
        window.resize(700, 600);
        window.show();
    }

    MakeCollectionView* open()
    {
        MakeCollectionView* sheet = MakeCollectionView::open(*model, standard, &window);
        // Answers in place of a real panel, which would wait for a user. It reads savePath at the
        // moment of the call, so a test can cancel first and then save from the same sheet.
        sheet->setSavePanel([this](QWidget*, const QString& proposed) -> std::optional<QString> {
            proposedNames.append(proposed);
            return savePath;
        });
        return sheet;
    }

    template <typename T>
    static T* find(QWidget* sheet, const char* name)
    {
        T* found = sheet->findChild<T*>(QLatin1String(name));
        // An EXPECT, because gtest's fatal ASSERT checks only work in functions that return void.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Gives the rows as listed at the moment, "+ " for chosen and "- " for taken out. Rows hidden
    // by the theme filter are absent.
    static QStringList rows(MakeCollectionView* sheet)
    {
        QStringList texts;
        auto* list = find<CollectionChoiceList>(sheet, "sayings");
        for (int i = 0; i < list->count(); ++i)
            texts.append((list->item(i)->checkState() == Qt::Checked ? QStringLiteral("+ ") : QStringLiteral("- ")) +
                         list->item(i)->text());
        return texts;
    }

    static void clickRow(MakeCollectionView* sheet, int row)
    {
        auto* list = find<CollectionChoiceList>(sheet, "sayings");
        // Item views take mouse events on their viewport, and visualItemRect() answers in viewport
        // coordinates. The click lands in the middle of the row, so the whole row has to toggle
        // and not just its check box.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    }

    static bool actionsEnabled(MakeCollectionView* sheet)
    {
        const bool save = find<QPushButton>(sheet, "save")->isEnabled();
        // Saving and sharing must be ready under the same conditions; with the two compared here,
        // one answer can speak for both buttons.
        EXPECT_EQ(sheet->shareButton()->isEnabled(), save);
        return save;
    }

    // Declared before the window and therefore destroyed after it, as are the defaults: a sheet
    // still open is the window's child and was handed both.
    std::unique_ptr<SayingModel> model;
    MemoryUserDefaults standard;
    QMainWindow window;
    // Empty stands for a cancelled save panel, which is how each test starts.
    std::optional<QString> savePath;
    QStringList proposedNames;
};

} // namespace

TEST_F(MakeCollectionViewTest, ListsNewestFirstAndTogglesRowsThatStayOutWhileFiltered)
{
    MakeCollectionView* sheet = open();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->parentWidget(), &window);
    EXPECT_EQ(rows(sheet), (QStringList{"+ Early to bed.", "+ Mind the step.", "+ Waste not, want not."}));
    EXPECT_EQ(find<QLabel>(sheet, "count")->text(), "3 sayings");
    // Three rows leave nothing to scroll: no scroll bar.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_FALSE(find<CollectionChoiceList>(sheet, "sayings")->verticalScrollBar()->isVisible());

    clickRow(sheet, 1);
    EXPECT_EQ(rows(sheet), (QStringList{"+ Early to bed.", "- Mind the step.", "+ Waste not, want not."}));
    EXPECT_EQ(find<QLabel>(sheet, "count")->text(), "2 sayings");

    // The picker: all sayings, then each theme as written. With a saying taken out, the first
    // choice no longer claims all of them, to the eye or to a screen reader.
    auto* themes = find<QComboBox>(sheet, "theme");
    // All sayings, "home" and "Garden": the theme shared by two sayings is listed once.
    ASSERT_EQ(themes->count(), 3);
    EXPECT_EQ(themes->itemText(0), "All my sayings, 1 taken out");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(themes)->text(QAccessible::Value), "All my sayings, 1 taken out");
    themes->setCurrentIndex(themes->findText(QStringLiteral("Garden")));
    EXPECT_EQ(rows(sheet), QStringList{"+ Early to bed."});
    themes->setCurrentIndex(0);
    // "Mind the step." was filtered out of sight and comes back still taken out, so the choice
    // belongs to the saying and not to its row.
    EXPECT_EQ(rows(sheet), (QStringList{"+ Early to bed.", "- Mind the step.", "+ Waste not, want not."}));
    clickRow(sheet, 0);
    EXPECT_EQ(themes->currentText(), "All my sayings, 2 taken out");
    clickRow(sheet, 0);
    clickRow(sheet, 1);
    EXPECT_EQ(themes->currentText(), "All my sayings");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(themes)->text(QAccessible::Value), "All my sayings");
    // Taken out once more, so that the saying added next arrives while the choice is not simply
    // "all".
    clickRow(sheet, 1);

    // A saying added while the sheet is up is listed at once, chosen.
    model->store().add(draft("Newest."), Date(700000100));
    // Its date, 700000100, is later than the first three, hence the top row.
    EXPECT_EQ(rows(sheet).first(), "+ Newest.");
    sheet->close();
}

TEST_F(MakeCollectionViewTest, ReadyOnlyWithANameThatIsNotBlankAndSomethingChosen)
{
    MakeCollectionView* sheet = open();
    auto* name = find<QLineEdit>(sheet, "name");
    EXPECT_FALSE(actionsEnabled(sheet));
    // No-break spaces count as blank too, so a check for plain spaces alone would not do.
    name->setText(QStringLiteral("\u00A0 \u00A0"));
    EXPECT_FALSE(actionsEnabled(sheet));
    name->setText(QStringLiteral("Gran's sayings"));
    EXPECT_TRUE(actionsEnabled(sheet));
    for (int row = 0; row < 3; ++row)
        clickRow(sheet, row);
    // Rows that are taken out stay listed, so the loop's indexes 0 to 2 keep pointing at the same
    // sayings while the count falls to zero.
    EXPECT_EQ(find<QLabel>(sheet, "count")->text(), "0 sayings");
    EXPECT_FALSE(actionsEnabled(sheet));
    sheet->close();

    // No themes, no picker.
    for (const Saying& s : QList<Saying>(model->store().sayings()))
        model->store().remove(s.id);
    model->store().add(draft("Plain."), Date(700000200));
    MakeCollectionView* plain = open();
    // isVisibleTo() asks whether the picker itself is hidden within the sheet, whether or not the
    // sheet is on screen.
    EXPECT_FALSE(find<QComboBox>(plain, "theme")->isVisibleTo(plain));
    plain->close();
}

TEST_F(MakeCollectionViewTest, MoreSayingsThanAFileHoldsCannotBeSavedOrSharedAndSaysWhy)
{
    QList<SayingDraft> many;
    // With the three from SetUp this makes 2001, one more than a collection may hold.
    for (int i = 0; i < 1998; ++i)
        many.append(draft(QStringLiteral("Saying number %1").arg(i)));
    model->store().add(many, Date(700001000));
    ASSERT_EQ(model->store().sayings().size(), 2001);

    MakeCollectionView* sheet = open();
    find<QLineEdit>(sheet, "name")->setText(QStringLiteral("Everything"));
    auto* tooMany = find<QLabel>(sheet, "tooMany");
    EXPECT_FALSE(actionsEnabled(sheet));
    EXPECT_TRUE(tooMany->isVisibleTo(sheet));
    // The limit is written in the user's locale, so the expected text formats 2000 the same way
    // and the test passes whatever the thousands separator.
    EXPECT_EQ(tooMany->text(),
              QStringLiteral("A collection holds at most %1 sayings. Take some out to save or share it.")
                  .arg(QLocale().toString(2000)));

    // One row fewer gives exactly 2000, which is still allowed: the limit is inclusive.
    clickRow(sheet, 0);
    EXPECT_TRUE(actionsEnabled(sheet));
    EXPECT_FALSE(tooMany->isVisibleTo(sheet));
    EXPECT_EQ(sheet->chosen().size(), 2000);
    sheet->close();
}

TEST_F(MakeCollectionViewTest, SavesTheChosenSayingsWithoutNotesOrStarsAndCloses)
{
    standard.setString(QStringLiteral("collectionFrom"), QStringLiteral("Ruth"));
    MakeCollectionView* sheet = open();
    // Kept to see the sheet's deletion at the end, when the plain pointer can no longer be used.
    QPointer<MakeCollectionView> alive(sheet);
    EXPECT_EQ(find<QLineEdit>(sheet, "from")->text(), "Ruth");
    // The outer spaces must be gone both from the proposed file name and from the name in the
    // file.
    find<QLineEdit>(sheet, "name")->setText(QStringLiteral("  Gran's sayings  "));
    find<QLineEdit>(sheet, "about")->setText(QStringLiteral("From her kitchen"));
    clickRow(sheet, 0); // Early to bed. stays behind

    // Cancelling the save panel changes nothing.
    QTest::mouseClick(find<QPushButton>(sheet, "save"), Qt::LeftButton);
    // One entry shows that the panel was asked once; savePath is still empty, so the answer was a
    // cancel.
    EXPECT_EQ(proposedNames, QStringList{"Gran's sayings.quillet"});
    EXPECT_TRUE(sheet->isVisible());

    savePath = dir.filePath(QStringLiteral("out/Gran.quillet"));
    // The umask decides the mode of a new file: 0666 without the bits of 022 is 0644. Fixed here
    // because a stricter one, such as 077, would change the result, and put back right after the
    // click, since it applies to the whole process.
    const mode_t umask = ::umask(022); // a desktop session's usual one
    QTest::mouseClick(find<QPushButton>(sheet, "save"), Qt::LeftButton);
    ::umask(umask);
    // Put where the user chose, for others to have: not private like the program's own files.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(*savePath).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    QFile file(*savePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto read = SharedCollection::fromData(bytes);
    ASSERT_TRUE(read.has_value());
    SharedCollection expected;
    expected.name = QStringLiteral("Gran's sayings");
    expected.from = QStringLiteral("Ruth");
    expected.about = QStringLiteral("From her kitchen");
    // The two sayings still chosen, newest first; "Early to bed." must not appear.
    expected.sayings = {{"Mind the step.", "", "", "", std::nullopt},
                        {"Waste not, want not.", "Gran", "", "", std::nullopt}};
    EXPECT_EQ(*read, expected);
    // Searches the raw bytes, because the comparison above sees only what reading the file turns
    // into fields.
    EXPECT_FALSE(bytes.contains("private note"));
    QTest::qWait(0);
    // deleteLater() only posts an event, and Qt may hold such events back outside a running event
    // loop. Sending them explicitly makes the deletion happen before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // closed and gone
}

TEST_F(MakeCollectionViewTest, AFailedSaveBeepsLogsAndKeepsTheSheetOpen)
{
    int beeps = 0;
    BeepOverride beep([&] { ++beeps; });
    MakeCollectionView* sheet = open();
    find<QLineEdit>(sheet, "name")->setText(QStringLiteral("Gran"));
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path treats an ordinary file as a folder, so the save fails whatever the user's
    // permissions; a write-protected folder would not stop root.
    savePath = blocker.fileName() + QStringLiteral("/inside.quillet"); // under a file

    // Started only now, so that messages from opening the sheet do not count.
    LogCapture log;
    QTest::mouseClick(find<QPushButton>(sheet, "save"), Qt::LeftButton);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.app")), 1) << log.text().toStdString();
    // Only the fixed start is compared; what follows it is left open.
    EXPECT_TRUE(log.lines.last().text.startsWith(QStringLiteral("Saving the collection failed: ")));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(find<QLineEdit>(sheet, "name")->text(), "Gran");
    sheet->close();
}

TEST_F(MakeCollectionViewTest, WhoItIsFromIsRememberedAcrossSheetsAndNothingElseIs)
{
    MakeCollectionView* first = open();
    // Typed key by key, since QLineEdit emits textEdited for typing but not for setText().
    QTest::keyClicks(find<QLineEdit>(first, "from"), QStringLiteral("Ruth"));
    find<QLineEdit>(first, "name")->setText(QStringLiteral("Gran"));
    clickRow(first, 0);
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_FALSE(first->isVisible());
    // The sheet was left with Escape, neither saved nor shared, and the sender's name is stored
    // all the same.
    EXPECT_EQ(standard.string(QStringLiteral("collectionFrom")), "Ruth");

    MakeCollectionView* second = open();
    EXPECT_EQ(find<QLineEdit>(second, "from")->text(), "Ruth");
    EXPECT_EQ(find<QLineEdit>(second, "name")->text(), "");
    // The row taken out in the first sheet is chosen again: a new sheet starts with everything in.
    EXPECT_EQ(second->chosen().size(), 3);
    second->close();
}

TEST_F(MakeCollectionViewTest, ReturnSharesTheSheetAsItStandsAndTheSheetStaysOpen)
{
    MakeCollectionView* sheet = open();
    QList<SharedCollection> shared;
    // Notes what the sheet would share at the moment of asking, then hands back no files, so
    // nothing goes any further.
    sheet->shareButton()->setFiles([&] {
        shared.append(sheet->collection());
        return QStringList{};
    });
    // Return must respect the same readiness as the button: while the name is empty, the lambda
    // must not run.
    QTest::keyClick(find<QLineEdit>(sheet, "name"), Qt::Key_Return);
    EXPECT_TRUE(shared.isEmpty()); // not ready: no name

    QTest::keyClicks(find<QLineEdit>(sheet, "name"), QStringLiteral("Gran"));
    QTest::keyClick(find<QLineEdit>(sheet, "name"), Qt::Key_Return);
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared[0].sayings.size(), 3);
    EXPECT_TRUE(sheet->isVisible());

    // A picture of the sheet with a saying taken out, for people to look at.
    clickRow(sheet, 1);
    find<QLineEdit>(sheet, "about")->setText(QStringLiteral("From her kitchen drawer"));
    // Saving a picture does not create missing folders, so the folder is made first. The picture
    // is not compared with anything.
    QDir().mkpath(QStringLiteral(QUILLET_SCREENSHOT_DIR));
    sheet->grab().save(QStringLiteral(QUILLET_SCREENSHOT_DIR "/make-collection-sheet.png"));
    sheet->close();
}
