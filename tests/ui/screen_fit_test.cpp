// Windows and sheets on a screen too small for them: cut to its available area, moved onto it,
// and scrolling inside where their content is taller.

#include "ui/screen_fit.h"

#include "support/printers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// Writes a rectangle as "x,y WxH", so that two compared with EXPECT_EQ print readably on failure:
// QRect(300, 24, 620, 300) gives "300,24 620x300".
std::string where(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

QRect screenArea()
{
    // The area leaves out what the desktop reserves, such as panels, and differs between machines,
    // so the tests work out their sizes from it.
    return QGuiApplication::primaryScreen()->availableGeometry();
}

void settle()
{
    // Handling one event can post another, as a layout request leads to a resize, so a single pass
    // may leave work behind. No time is waited for here; timers need QTest::qWait.
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A sheet whose content (a wrapping sentence over a block of a given height) scrolls above a
// button.
struct GrowingSheet {
    // Declared first because the sheet takes its address while the members are initialised. As the
    // sheet's QObject parent it also deletes it.
    QWidget parent;
    QDialog* sheet = new QDialog(&parent);
    QWidget* content = new QWidget;
    QWidget* block = new QWidget;
    ScreenFit::ScrollingPart* scrolling = nullptr;
    QPushButton* button = new QPushButton(QStringLiteral("Keep it"));

    GrowingSheet()
    {
        auto* column = new QVBoxLayout(sheet);
        // Holds the sheet at its layout's size hint, so it grows and shrinks with the content
        // without a resize() call.
        column->setSizeConstraint(QLayout::SetFixedSize);
        auto* rows = new QVBoxLayout(content);
        auto* sentence = new QLabel(QStringLiteral("A sentence long enough to wrap onto a few lines at the width of "
                                                   "the sheet, so that its height depends on that width."));
        sentence->setWordWrap(true);
        rows->addWidget(sentence);
        rows->addWidget(block);
        // With the width fixed, only the height varies.
        content->setFixedWidth(160);
        scrolling = new ScreenFit::ScrollingPart(content);
        column->addWidget(scrolling);
        column->addWidget(button);
        ScreenFit::keepOnScreen(sheet, scrolling);
        // An equal inset on all sides keeps the parent's middle at the middle of the screen area,
        // leaving a centred sheet room to grow both ways.
        parent.setGeometry(screenArea().adjusted(40, 40, -40, -40));
        parent.show();
    }

    void setContentHeight(int height)
    {
        // Sets the block alone; the sentence, margins and button come on top, so the sheet is
        // taller than the number given.
        block->setFixedHeight(height);
        settle();
    }
};

} // namespace

TEST(ScreenFitTest, AFrameIsCutToTheAvailableAreaAndMovedOntoIt)
{
    const QRect area(0, 24, 1024, 576); // a panel along the top
    struct Case {
        const char* name;
        QRect frame;
        QRect placed;
    };
    // The size is cut first, then the position is shifted. The area ends at y = 600: a frame at
    // 400 and 300 high would reach 700, so it moves up to 300. One 640 high is cut to 576 and then
    // starts at 24.
    const Case cases[] = {
        {"fits where it is", QRect(100, 100, 620, 400), QRect(100, 100, 620, 400)},
        {"centred, too tall", QRect(202, -10, 620, 640), QRect(202, 24, 620, 576)},
        {"title bar above the top", QRect(300, -71, 620, 300), QRect(300, 24, 620, 300)},
        {"bottom below the edge", QRect(300, 400, 620, 300), QRect(300, 300, 620, 300)},
        {"off the left and right", QRect(-50, 100, 1200, 300), QRect(0, 100, 1024, 300)},
        {"off the right only", QRect(900, 100, 300, 300), QRect(724, 100, 300, 300)},
        {"larger both ways", QRect(-100, -100, 2000, 2000), area},
    };
    for (const Case& c : cases)
        EXPECT_EQ(where(ScreenFit::placed(c.frame, area)), where(c.placed)) << c.name;
}

TEST(ScreenFitTest, AWindowLargerThanTheScreenIsCutAndKeptOnIt)
{
    const QRect area = screenArea();
    QWidget window;
    window.setMinimumSize(200, 150);
    // Starts 71 above the area and exceeds it in both directions, so both the cut and the move are
    // needed.
    window.setGeometry(area.left() + 100, area.top() - 71, area.width() + 40, area.height() + 180);
    ScreenFit::fit(&window);
    EXPECT_TRUE(area.contains(window.frameGeometry())) << where(window.frameGeometry()) << " in " << where(area);
    // Not yet shown, the window has no frame to make room for, so its size can equal the area's
    // exactly.
    EXPECT_EQ(window.size(), area.size());

    // Whenever it shows, and when it grows later.
    ScreenFit::keepOnScreen(&window);
    window.move(area.left() + 50, area.top() - 40);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    settle();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << where(window.frameGeometry()) << " in " << where(area);
    // Grows while visible, so the correction has to come from keepOnScreen() and not from showing
    // the window.
    window.resize(400, area.height() + 100);
    settle();
    EXPECT_TRUE(area.contains(window.frameGeometry())) << where(window.frameGeometry()) << " in " << where(area);
}

TEST(ScreenFitTest, ASheetGrowsWithItsContentThenScrollsItAboveItsButtons)
{
    const QRect area = screenArea();
    GrowingSheet sheet;
    sheet.setContentHeight(120);
    sheet.sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.sheet));
    settle();
    // Kept to compare with once the content has been tall and is short again.
    const int shortHeight = sheet.sheet->height();
    EXPECT_EQ(sheet.scrolling->verticalScrollBar()->maximum(), 0) << "the whole content shows";

    // Taller than the screen: the sheet fills its height, the button stays in it.
    sheet.setContentHeight(area.height() * 2);
    EXPECT_TRUE(area.contains(sheet.sheet->frameGeometry())) << where(sheet.sheet->frameGeometry()) << " in " << where(area);
    // height() leaves out the window frame, which must fit in the area too, hence a margin of 60
    // instead of equality.
    EXPECT_GT(sheet.sheet->height(), area.height() - 60);
    EXPECT_TRUE(sheet.sheet->rect().contains(sheet.button->geometry())) << where(sheet.button->geometry());
    EXPECT_GT(sheet.scrolling->verticalScrollBar()->maximum(), 0) << "the content scrolls";
    // The content is fixed at 160 wide, so a narrower viewport would hide part of it.
    EXPECT_GE(sheet.scrolling->viewport()->width(), 160) << "the scroll bar does not cover the content";

    // Short again: no scrolling, as small as before.
    sheet.setContentHeight(120);
    EXPECT_EQ(sheet.sheet->height(), shortHeight);
    EXPECT_EQ(sheet.scrolling->verticalScrollBar()->maximum(), 0);
}

TEST(ScreenFitTest, ASheetThatGrowsLaterIsCentredOverItsWindowAgainUnlessItWasMoved)
{
    GrowingSheet sheet;
    sheet.setContentHeight(60);
    sheet.sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.sheet));
    // Long after it opened, once it has settled.
    QTest::qWait(500);
    settle();
    const auto offCentre = [&] {
        // Both are top-level windows, so both geometries are in screen coordinates. The limit of 2
        // on the summed distance leaves room for rounding to whole pixels.
        return sheet.sheet->geometry().center() - sheet.parent.geometry().center();
    };
    ASSERT_LE(offCentre().manhattanLength(), 2) << where(sheet.sheet->geometry());

    // Its details open: it grows both ways about the middle of its window.
    const int shortHeight = sheet.sheet->height();
    sheet.setContentHeight(260);
    // The content grows by 200. Without real growth the centring check below would pass for a
    // sheet that never changed.
    ASSERT_GT(sheet.sheet->height(), shortHeight + 150);
    EXPECT_LE(offCentre().manhattanLength(), 2) << where(sheet.sheet->geometry()) << " over "
                                                << where(sheet.parent.geometry());

    // Moved by the user, it stays where it was put.
    const QPoint put = sheet.sheet->geometry().topLeft() + QPoint(-30, -20);
    // move() positions the frame while geometry() leaves it out, so the offset is added to pos()
    // instead of passing the expected corner directly.
    sheet.sheet->move(sheet.sheet->pos() + QPoint(-30, -20));
    settle();
    ASSERT_EQ(sheet.sheet->geometry().topLeft(), put);
    // Shrinks by about 200, which would visibly shift the top left corner if the sheet were
    // centred again.
    sheet.setContentHeight(60);
    EXPECT_EQ(sheet.sheet->geometry().topLeft(), put);
}
