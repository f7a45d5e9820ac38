/*
 * Checks the menu beside a saying: which items it offers, what each one does to the model or the
 * clipboard, and how it opens and closes. Tests reach the button through menu() and mostly run
 * items with choose(), which triggers the action directly without opening the menu. A second
 * fixture puts the page inside a real popover, because sharing and saving a picture depend on the
 * window around it. That fixture also points the cache at a temporary folder and puts the variable
 * back afterwards.
 */
#include "today_fixture.h"

#include "platform/beep.h"
#include "app/popover.h"
#include "app/saying_card.h"
#include "app/saying_menu.h"
#include "ui/saying_picture_card.h"
#include "ui/selectable_text.h"

#include "support/log_capture.h"
#include "support/printers.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Separators have no text of their own, so they are written as "---" to make their positions part
// of the comparison.
QStringList titles(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions())
        result.append(action->isSeparator() ? QStringLiteral("---") : action->text());
    return result;
}

// A missing title records a failure and returns null instead of ending the test, because the
// ASSERT macros cannot be used in a function that returns a value. Callers must check for null.
QAction* item(const SayingMenu& menu, const QString& title)
{
    for (QAction* action : menu.menu()->actions()) {
        if (action->text() == title)
            return action;
    }
    ADD_FAILURE() << "no item " << title.toStdString();
    return nullptr;
}

// A shown menu is a window of its own, so it is found among the application's top-level widgets
// whatever its parent is. The list is a copy, so callers may close menus while going through it.
QList<QMenu*> openMenus()
{
    QList<QMenu*> menus;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(window); menu && menu->isVisible())
            menus.append(menu);
    }
    return menus;
}

class SayingMenuTest : public TodayFixture {
protected:
    // Goes through page() on each call and returns the menu the view has at that moment. EXPECT
    // does not stop on failure, so a null menu would still be dereferenced on the next line.
    SayingMenu& menu()
    {
        page();
        EXPECT_NE(view->sayingMenu(), nullptr);
        return *view->sayingMenu();
    }
    void choose(const QString& title)
    {
        if (QAction* action = item(menu(), title))
            action->trigger();
        settle();
    }
};

} // namespace

TEST_F(SayingMenuTest, AnOwnSayingCanRestACollectionSayingCanBeKeptOrHidden)
{
    build();
    model->add(draft(QStringLiteral("Mine")), now);
    EXPECT_EQ(titles(menu().menu()), (QStringList{"Rest it for now", "---", "Copy", "Copy as Picture",
                                                  "Save Picture\u2026", "Share Picture\u2026"}));
    EXPECT_EQ(menu().toolTip(), QStringLiteral("Rest or copy this saying"));
    EXPECT_EQ(menu().accessibleName(), QStringLiteral("More for this saying"));
    // It opens on the press, under the button.
    QTest::mousePress(&menu(), Qt::LeftButton, {}, menu().rect().center());
    EXPECT_TRUE(menu().menu()->isVisible());
    EXPECT_GE(menu().menu()->pos().y(), menu().mapToGlobal(QPoint(0, menu().height())).y());
    menu().menu()->close();

    // The same menu follows the current saying when it becomes a collection saying.
    model->remove(*model->currentID(), now);
    model->setCollection(QStringLiteral("poetry"), true, now);
    settle();
    EXPECT_EQ(titles(menu().menu()), (QStringList{"Keep as mine", "Don't show again", "---", "Copy", "Copy as Picture",
                                                  "Save Picture\u2026", "Share Picture\u2026"}));
    EXPECT_EQ(menu().toolTip(), QStringLiteral("Keep this saying as your own, stop seeing it, or copy it"));
}

TEST_F(SayingMenuTest, TheButtonIsNoLongerLitOnceItsMenuClosesElsewhere)
{
    build();
    model->add(draft(QStringLiteral("Mine")), now);
    SayingMenu& button = menu();
    // The pointer is moved away before the first picture is taken, so that "resting" shows the
    // button without its hover look.
    QCursor::setPos(button.mapToGlobal(QPoint(-200, -200)));
    const QImage resting = button.grab().toImage();

    // The pointer comes over the button, presses it, and leaves while the menu holds the mouse.
    QCursor::setPos(button.mapToGlobal(button.rect().center()));
    // Moving the cursor does not produce an enter event on every platform, so one is sent by hand.
    // The check that the button now looks different matters: without it, a button that never
    // lights up would pass the last comparison.
    QEnterEvent enter(QPointF(button.rect().center()), QPointF(button.mapToGlobal(button.rect().center())),
                      QPointF(button.mapToGlobal(button.rect().center())));
    QApplication::sendEvent(&button, &enter);
    EXPECT_NE(button.grab().toImage(), resting); // lit under the pointer
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    ASSERT_TRUE(button.menu()->isVisible());
    // The pointer leaves while the open menu holds the mouse, so the button may get no leave event
    // of its own. Closing the menu must therefore be enough to bring back the resting look.
    QCursor::setPos(button.mapToGlobal(QPoint(-200, -200)));
    button.menu()->close();
    settle();
    EXPECT_EQ(button.grab().toImage(), resting);
}

TEST_F(SayingMenuTest, DontShowAgainHidesTheCollectionSayingAndShowsAnother)
{
    build();
    model->setCollection(QStringLiteral("poetry"), true, now);
    ASSERT_EQ(model->currentID(), poemID(1));
    choose(QStringLiteral("Don't show again"));
    EXPECT_FALSE(model->collections().saying(poemID(1)).has_value());
    EXPECT_EQ(model->collections().hiddenCount(), 1);
    // The model, the card and the menu are checked separately, because all three have to move on
    // from poem 1 to poem 2. A menu left on the old saying would act on the wrong one.
    EXPECT_EQ(model->currentID(), poemID(2));
    EXPECT_EQ(view->card()->saying().id, poemID(2));
    EXPECT_EQ(menu().saying().id, poemID(2));
}

TEST_F(SayingMenuTest, RestItForNowRestsTheOwnSayingAndShowsAnother)
{
    build({});
    model->add(draft(QStringLiteral("One")), now);
    model->add(draft(QStringLiteral("Two")), now);
    // Adding "Two" does not displace "One", so this is the id of "One", and "Two" is what the card
    // shows after it is put to rest.
    const QUuid one = *model->currentID();
    choose(QStringLiteral("Rest it for now"));
    EXPECT_TRUE(model->store().saying(one)->isResting);
    EXPECT_NE(model->currentID(), one);
    EXPECT_EQ(view->card()->textView()->text(), QStringLiteral("Two"));
}

TEST_F(SayingMenuTest, CopyPutsTheTextAndTheCreditOnTheClipboard)
{
    // The credit goes on a line of its own, and an empty credit adds no line break. Neither part
    // is escaped or stripped, so "<b>Someone</b> & co" is copied letter for letter.
    struct Case {
        QString text, credit, copied;
    } cases[] = {
        {"Well begun is half done.", "Aristotle", "Well begun is half done.\nAristotle"},
        {"No credit here", "", "No credit here"},
        {"Two\nlines", "<b>Someone</b> & co", "Two\nlines\n<b>Someone</b> & co"},
    };
    for (const Case& c : cases) {
        Saying saying;
        saying.text = c.text;
        saying.credit = c.credit;
        EXPECT_EQ(SayingMenu::copyText(saying), c.copied);
    }

    build({});
    model->add(draft(QStringLiteral("No credit here")), now);
    // Known text goes onto the clipboard first, so that something left over from another test
    // cannot make this one pass.
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    choose(QStringLiteral("Copy"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("No credit here"));
}

TEST_F(SayingMenuTest, CopyAsPictureReplacesTheClipboardWithThePng)
{
    build({});
    model->add(draft(QStringLiteral("Well begun is half done."), QStringLiteral("Aristotle")), now);
    QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
    choose(QStringLiteral("Copy as Picture"));
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    // An exact comparison of formats: a leftover text format beside the PNG would fail here.
    EXPECT_EQ(data->formats(), QStringList{QStringLiteral("image/png")});
    EXPECT_EQ(QImage::fromData(data->data(QStringLiteral("image/png")), "PNG").size(), QSize(1080, 1080));
}

// The page inside the real popover, with a private cache folder for shared pictures and a
// counted beep.
class SayingMenuInPopoverTest : public SayingMenuTest {
protected:
    // The cache variable is set before the page exists, so that nothing started from the page can
    // see the user's real folder. The saying ends in a full stop, which matters for the file names
    // expected below.
    void SetUp() override
    {
        SayingMenuTest::SetUp();
        ASSERT_TRUE(cache.isValid());
        savedCache_ = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        build({});
        model->add(draft(QStringLiteral("Well begun is half done."), QStringLiteral("Aristotle")), now);
        view = new TodayView(*model, router, actions());
        popover.setContent(view);
        popover.showBelow(QRect());
        settle();
    }
    void TearDown() override
    {
        // Open menus are closed before the popover they may belong to.
        for (QMenu* open : openMenus())
            open->close();
        popover.performClose();
        qputenv("XDG_CACHE_HOME", savedCache_);
    }

    QTemporaryDir cache;
    Popover popover;
    int beeps = 0;
    // Declared after the counter it uses. Members are built in this order and destroyed in
    // reverse, so the counter exists for as long as the override does.
    BeepOverride countBeeps{[this] { ++beeps; }};

private:
    QByteArray savedCache_;
};

TEST_F(SayingMenuInPopoverTest, SharePictureWritesTheJpegAndOffersThePickerFromThePopover)
{
    LogCapture log;
    choose(QStringLiteral("Share Picture\u2026"));
    // The saying's own full stop is not doubled: "Well begun is half done." becomes "Well begun is
    // half done.jpg".
    const QString file = cache.filePath(QStringLiteral("quillet/Shared pictures/Well begun is half done.jpg"));
    EXPECT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    const QList<QMenu*> menus = openMenus();
    // choose() does not open the saying's menu, so the one open menu must be the picker.
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.first()->parentWidget(), &popover);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(popover.isShown());
}

// Opened with the keys, the menu starts on its first item, and so does the picker that "Share
// Picture…" chosen with the keys brings up; opened with the pointer, the menu starts on nothing.
TEST_F(SayingMenuInPopoverTest, MenusOpenedWithTheKeysStartOnTheirFirstItems)
{
    QMenu* items = menu().menu();
    QTest::mousePress(&menu(), Qt::LeftButton, {}, menu().rect().center());
    QTest::mouseRelease(&menu(), Qt::LeftButton, {}, menu().rect().center());
    ASSERT_TRUE(items->isVisible());
    settle();
    EXPECT_EQ(items->activeAction(), nullptr);
    items->close();
    settle();

    menu().setFocus();
    QTest::keyClick(&menu(), Qt::Key_Space);
    ASSERT_TRUE(items->isVisible());
    // The first item need not be active as soon as the menu is visible, so the test waits up to
    // two seconds for it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return items->activeAction(); }, 2000));
    EXPECT_EQ(items->activeAction(), items->actions().first());

    // Up from the first item goes round to the last, "Share Picture…".
    QTest::keyClick(items, Qt::Key_Up);
    ASSERT_TRUE(items->activeAction());
    ASSERT_EQ(items->activeAction()->text(), QStringLiteral("Share Picture\u2026"));
    QTest::keyClick(items, Qt::Key_Return);
    QMenu* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<QMenu*> menus = openMenus();
            // The picker counts only when it is the single open menu and not the one it was chosen
            // from. The pointer is set again on each poll, so it stays null while the old menu is
            // still closing.
            picker = menus.size() == 1 && menus.first() != items ? menus.first() : nullptr;
            return picker && picker->activeAction();
        },
        5000));
    EXPECT_EQ(picker->activeAction()->text(), QStringLiteral("Show in Folder"));
}

TEST_F(SayingMenuInPopoverTest, SavePictureClosesThePopoverAndACancelledDialogSaysNothing)
{
    // The starting values are the failing ones. If the dialog never appears, both checks on them
    // fail instead of passing by accident.
    bool asked = false;
    bool popoverOpenWhenAsked = true;
    QString proposed;
    // The dialog runs modally inside the call that opens it, so the answer must be scheduled
    // beforehand. It tries again every 10 ms until a file dialog is the active modal window. It is
    // a std::function because the lambda has to name itself.
    std::function<void()> cancel = [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, cancel);
            return;
        }
        asked = true;
        popoverOpenWhenAsked = popover.isShown();
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        dialog->reject();
    };
    LogCapture log;
    QTimer::singleShot(0, cancel);
    choose(QStringLiteral("Save Picture\u2026"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(popoverOpenWhenAsked);
    EXPECT_EQ(proposed, QStringLiteral("Well begun is half done.png"));
    EXPECT_EQ(log.count(QtCriticalMsg, QLatin1StringView("studio.velmora.quillet.app")), 0);
    EXPECT_EQ(beeps, 0);
}
