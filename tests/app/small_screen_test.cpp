// The library and about windows on a screen lower than they are: each fits the available area,
// its title bar on the screen, whether it opens centred or at a frame kept from a larger screen;
// the saying editor with its details open keeps its buttons on the screen; every sheet opens over
// its window; every page of the popover lies whole inside it, at its width, and the popover on the
// screen a margin from its edges and a small gap from the tray icon, whether the tray is at the
// top or at the bottom or tells no place; on a page that scrolls, Tab brings each control into view.

#include "app/app_delegate.h"
#include "app/popover.h"
#include "app/popover_view.h"
#include "app/window_manager.h"

#include "library/collection_offer.h"
#include "library/library_fixture.h"
#include "library/library_view.h"
#include "library/main_window_view.h"
#include "library/saying_editor.h"
#include "library/window_router.h"
#include "support/collection_fixture.h"
#include "support/running_app.h"
#include "ui/saying_fields.h"

#include <QApplication>
#include <QGuiApplication>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillet;
using namespace quillet::testing;

namespace {

struct WindowCase {
    const char* identifier;
    void (AppDelegate::*open)();
};

const WindowCase windowCases[] = {
    {"main", &AppDelegate::showWindow},
    {"about", &AppDelegate::showAbout},
};

std::string where(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A frame as a window of that size kept it on a screen of 1280 by 800.
QByteArray frameFromALargerScreen(const QRect& frame)
{
    QWidget window;
    window.setGeometry(frame);
    QByteArray kept = window.saveGeometry();
    return kept;
}

} // namespace

TEST(SmallScreenTest, EachWindowFitsTheScreenWithItsTitleBarOnIt)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1024, 600));
    for (const bool kept : {false, true}) {
        for (const WindowCase& c : windowCases) {
            SCOPED_TRACE(std::string(c.identifier) + (kept ? ", at a kept frame" : ", centred"));
            Running app({{"demo", QString("1")}});
            if (kept)
                app.standard.setData(WindowManager::frameKey(QString::fromLatin1(c.identifier)),
                                     frameFromALargerScreen(QRect(330, 10, 620, 780)));
            (app.delegate.get()->*c.open)();
            DismissableWindow* window = app.delegate->windows().window(QString::fromLatin1(c.identifier));
            ASSERT_TRUE(window);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
            for (int i = 0; i < 4; ++i)
                QCoreApplication::processEvents();
            EXPECT_TRUE(screen.contains(window->frameGeometry())) << where(window->frameGeometry());
            EXPECT_GT(window->geometry().top(), window->frameGeometry().top()) << "the frame has a title bar";
            EXPECT_GE(window->height(), window->minimumHeight());
        }
    }
}

TEST(SmallScreenTest, EverySheetOpensOverItsWindowAndWhole)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Running app({{"demo", QString("1")}});
    app.addSaying(QStringList(120, QStringLiteral("A long saying goes on and on")).join(QLatin1Char(' ')));
    app.delegate->showWindow();
    DismissableWindow* window = app.delegate->windows().window(QStringLiteral("main"));
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto* view = window->findChild<MainWindowView*>();
    ASSERT_TRUE(view);
    const auto library = [view] { return qobject_cast<LibraryView*>(view->sectionView()); };
    ASSERT_TRUE(library());
    const Saying saying = app.model().store().sayings().first();

    struct Case {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"the editor",
         [&] {
             library()->edit(std::nullopt);
             return library()->editor();
         }},
        {"the delete confirmation of a long saying",
         [&] {
             library()->confirmDelete(saying);
             return library()->deleteConfirmation();
         }},
        {"the import sheet",
         [&] {
             library()->showImport({QUuid::createUuid(), QStringLiteral("One\nTwo"), QStringLiteral("list.txt")});
             return library()->importSheet();
         }},
        {"the share sheet",
         [&] {
             library()->makeCollection();
             return library()->collectionMaker();
         }},
        {"the offer sheet",
         [&] {
             CollectionOffer::shared().setWaiting(stoics());
             QCoreApplication::processEvents();
             return view->offerSheet();
         }},
        {"the sync dialog",
         [&] {
             app.delegate->windowRouter().setSection(WindowRouter::Section::settings);
             QCoreApplication::processEvents();
             auto* button = view->findChild<QPushButton*>("syncServer");
             if (button)
                 button->click();
             return QApplication::activeModalWidget();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> sheet = c.open();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        // Centred over the window, where the screen leaves room for it there.
        const QRect frame = sheet->frameGeometry();
        EXPECT_TRUE(screen.contains(frame)) << where(frame);
        const QPoint off = sheet->geometry().center() - window->geometry().center();
        EXPECT_LE(std::abs(off.x()), 1) << where(sheet->geometry()) << " over " << where(window->geometry());
        EXPECT_TRUE(std::abs(off.y()) <= 1 || frame.top() == screen.top() || frame.bottom() == screen.bottom())
            << where(sheet->geometry()) << " over " << where(window->geometry());
        // Its buttons within it.
        for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(sheet))
                continue;
            const QRect place(button->mapTo(sheet, QPoint(0, 0)), button->size());
            EXPECT_TRUE(sheet->rect().contains(place)) << button->text().toStdString() << " at " << where(place);
        }
        qobject_cast<QDialog*>(sheet.data())->reject();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    CollectionOffer::shared().setWaiting(std::nullopt);
}

TEST(SmallScreenTest, EveryPageOfThePopoverIsWholeAtItsWidthAndClearOfTheTrayIcon)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    Running app({{"demo", QString("1")}});
    app.addSaying(QStringLiteral("Well done is better than well said."));
    app.model().ensureCurrent(clock::now());
    Popover& popover = app.delegate->popover();
    PopoverRouter& router = app.delegate->router();
    const auto settle = [] {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
    };
    // The add form with its details as a click on "More about it" opens them, and as the
    // remembered setting opens them the next time.
    const auto openDetails = [&] {
        auto* disclosure = popover.findChild<QAbstractButton*>(QStringLiteral("disclosure"));
        ASSERT_TRUE(disclosure);
        disclosure->click();
    };
    struct Page {
        const char* name;
        PopoverRouter::Route route;
        bool clickMore; // the details opened on the page shown
    };
    const Page pages[] = {
        {"today", PopoverRouter::Route::today, false},
        {"the add form", PopoverRouter::Route::add, false},
        {"the add form, its details opened", PopoverRouter::Route::add, true},
        {"the add form with its details open", PopoverRouter::Route::add, false},
    };
    struct Tray {
        const char* name;
        QRect icon; // empty: the tray tells no place
    };
    const Tray trays[] = {
        {"tray at the top", QRect(994, 2, 24, 24)},
        {"tray at the bottom", QRect(994, 574, 24, 24)},
        {"no place of the icon", QRect()},
    };
    for (const Tray& tray : trays) {
        const QRect& icon = tray.icon;
        app.standard.setBool(QLatin1String(SayingFields::showsMoreKey), false);
        for (const Page& page : pages) {
            SCOPED_TRACE(std::string(page.name) + ", " + tray.name);
            router.setRoute(page.route);
            popover.showBelow(icon);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&popover));
            settle();
            if (page.clickMore) {
                openDetails();
                settle();
            }
            const QRect frame = popover.geometry();
            EXPECT_TRUE(screen.contains(frame)) << where(frame);
            EXPECT_FALSE(frame.intersects(icon)) << where(frame);
            // A small gap from the icon, the width of a margin from the screen's edges: the
            // right one, where the icon lies, and the top one when the tray tells no place.
            const int margins[] = {frame.left() - screen.left(), screen.right() - frame.right(),
                                   frame.top() - screen.top(), screen.bottom() - frame.bottom()};
            EXPECT_EQ(*std::min_element(std::begin(margins), std::end(margins)), 8) << where(frame);
            EXPECT_EQ(margins[1], 8) << where(frame);
            if (icon.isEmpty())
                EXPECT_EQ(margins[2], 8) << where(frame);
            else if (icon.top() < 300)
                EXPECT_EQ(frame.top() - icon.bottom() - 1, 4) << where(frame);
            else
                EXPECT_EQ(icon.top() - frame.bottom() - 1, 4) << where(frame);
            // The page is laid out at the popover's width: nothing cut at the side, no gutter.
            QWidget* content = popover.content();
            auto* scroll = popover.findChild<QScrollArea*>();
            ASSERT_TRUE(content && scroll);
            EXPECT_EQ(content->width(), PopoverView::popoverWidth);
            EXPECT_EQ(scroll->viewport()->width(), content->width());
            // Whole, unless the room beside the icon is too short for it: then it scrolls.
            const bool scrolls = scroll->verticalScrollBar()->isVisible();
            EXPECT_EQ(scrolls, content->height() > scroll->viewport()->height())
                << content->height() << " in " << scroll->viewport()->height();
            if (scrolls)
                EXPECT_GE(frame.height(), screen.height() - icon.height() - 24) << "scrolls with room to spare";
            else
                EXPECT_EQ(frame.height(), content->height());
            // Tab brings each control it reaches into view, down to "Keep it" (there once the
            // saying has words).
            if (scrolls && page.route == PopoverRouter::Route::add) {
                SayingDraft draft;
                draft.text = QStringLiteral("Well begun is half done.");
                router.setDraft(draft);
                settle();
                QWidget* keep = content->findChild<QWidget*>(QStringLiteral("keep"));
                ASSERT_TRUE(keep && keep->isEnabled());
                QWidget* focused = nullptr;
                for (int i = 0; i < 40 && focused != keep; ++i) {
                    focused = QApplication::focusWidget();
                    QTest::keyClick(focused && content->isAncestorOf(focused) ? focused : content, Qt::Key_Tab);
                    settle();
                    focused = QApplication::focusWidget();
                    ASSERT_TRUE(focused && content->isAncestorOf(focused));
                    const QRect at(focused->mapTo(scroll->viewport(), QPoint(0, 0)), focused->size());
                    EXPECT_TRUE(scroll->viewport()->rect().contains(at))
                        << focused->objectName().toStdString() << " at " << where(at);
                }
                EXPECT_EQ(focused, keep);
            }
            const QRect shown(QPoint(0, 0), QSize(scroll->viewport()->width(), content->height()));
            for (QWidget* control : content->findChildren<QWidget*>()) {
                const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QLineEdit*>(control) ||
                                       qobject_cast<QAbstractScrollArea*>(control) || qobject_cast<QLabel*>(control);
                if (!isControl || !control->isVisibleTo(content))
                    continue;
                const QRect place(control->mapTo(content, QPoint(0, 0)), control->size());
                EXPECT_TRUE(shown.contains(place))
                    << control->metaObject()->className() << " " << control->objectName().toStdString() << " at "
                    << where(place) << " in " << where(shown);
            }
            if (&tray == trays)
                popover.grab().save(
                    QStringLiteral(QUILLET_TEST_OUTPUT_DIR "/popover-small-screen-%1.png").arg(&page - pages));
            popover.performClose();
            settle();
        }
    }
}

class SmallScreenEditorTest : public LibraryFixture {};

TEST_F(SmallScreenEditorTest, TheEditorWithItsDetailsFitsTheScreenAndKeepsItsButtonsInView)
{
    // A long saying with a long note, its details open: more than the screen's height.
    Saying saying = own(1, QStringList(40, QStringLiteral("A line of a long verse")).join(QLatin1Char('\n')));
    saying.note = QStringList(40, QStringLiteral("A line of a long note")).join(QLatin1Char('\n'));
    saying.work = QStringLiteral("Collected Verse");
    build();
    seed({saying});
    settle();
    auto* library = qobject_cast<LibraryView*>(window->sectionView());
    ASSERT_TRUE(library);
    library->edit(*model->saying(saying.id));
    settle();
    SayingEditor* editor = library->editor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(editor->fields()->showsMore());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor));
    settle();

    const QRect available = editor->screen()->availableGeometry();
    EXPECT_TRUE(available.contains(editor->frameGeometry())) << where(editor->frameGeometry());
    for (QPushButton* button : {editor->findChild<QPushButton*>("cancel"), editor->keepButton()}) {
        const QRect place(button->mapTo(editor, QPoint(0, 0)), button->size());
        EXPECT_TRUE(editor->rect().contains(place)) << button->text().toStdString() << " at " << where(place);
    }
    // The fields scroll instead.
    auto* scrolling = editor->findChild<QAbstractScrollArea*>("fieldsScroll");
    ASSERT_TRUE(scrolling);
    EXPECT_GT(scrolling->verticalScrollBar()->maximum(), 0);
    // The scroll bar lies beside the fields, not over their right edge, also when the details
    // open while the editor is up.
    EXPECT_GE(scrolling->viewport()->width(), editor->fields()->width());
    auto* disclosure = editor->fields()->findChild<QAbstractButton*>("disclosure");
    ASSERT_TRUE(disclosure);
    disclosure->click();
    settle();
    ASSERT_FALSE(editor->fields()->showsMore());
    disclosure->click();
    settle();
    EXPECT_GT(scrolling->verticalScrollBar()->maximum(), 0);
    EXPECT_GE(scrolling->viewport()->width(), editor->fields()->width());
    // Nor does it touch them: a gap lies between the fields' right edge (the ends of their boxes
    // and of the rating's hint) and the bar.
    const int fieldsEnd = editor->fields()->mapTo(editor, QPoint(editor->fields()->width(), 0)).x();
    const int barStart = scrolling->verticalScrollBar()->mapTo(editor, QPoint(0, 0)).x();
    EXPECT_GE(barStart - fieldsEnd, 6);
}
