// The library and about windows on a screen lower than they are: each fits the available area,
// its title bar on the screen, whether it opens centred or at a frame kept from a larger screen.

#include "app/app_delegate.h"
#include "app/window_manager.h"

#include "support/running_app.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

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
