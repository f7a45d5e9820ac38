/*
 * Runs the widget extension inside a host and compares what its windows paint, pixel by pixel,
 * with what the extension's own view draws for the same saying. The loaded bundle is shared by the
 * whole program, while each host test makes its own private bus, data folder and placements. The
 * data folder comes before the host because it redirects XDG_DATA_HOME. The link and the
 * placements are passed to the host and declared before it, so they are destroyed after it.
 */
#include "widgethost/widget_host.h"

#include "fake_app.h"
#include "support/private_bus.h"
#include "support/printers.h"
#include "widget/saying_widget_view.h"
#include "widgethost/app_link.h"
#include "widgethost/extension_loader.h"
#include "widgethost/widget_placements.h"
#include "widgethost/widget_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

using Family = WidgetKit::Family;

// The extension as built, loaded once for the whole program, as the host does.
const WidgetKit::WidgetBundle* extension()
{
    // Both statics are set up in order on the first call, and the loader lives as long as the
    // pointer it gave out. A failed load is remembered as null, so each test asserts on the result
    // before it dereferences it.
    static ExtensionLoader loader;
    static const WidgetKit::WidgetBundle* bundle = loader.load(QStringLiteral(QUILLET_WIDGET_PLUGIN_PATH));
    return bundle;
}

// A data folder of its own with the shared folder in it, and the snapshot the program writes.
struct SharedData {
    QTemporaryDir dir;
    // Member initialisers run before the constructor's body, so this holds the value from before
    // the folder is redirected.
    QByteArray saved = qgetenv("XDG_DATA_HOME");

    SharedData() { qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8()); }
    ~SharedData() { qputenv("XDG_DATA_HOME", saved); }

    // The assertion inside returns from this helper only. The calling test is marked as failed but
    // carries on.
    void show(const QString& text, const QString& credit = QString()) const
    {
        WidgetSnapshot snapshot;
        snapshot.current = WidgetSnapshot::Line{text, credit};
        snapshot.isDaily = true;
        ASSERT_TRUE(snapshot.write(dir.filePath("data/group.studio.velmora.quillet/widget.json")));
    }
};

// What the extension's view draws for a saying, to compare a window's picture with.
QImage expected(Family family, const QString& text, const QString& credit = QString())
{
    // Equality of QImage needs the same size and format as well as the same pixels, so this image
    // has to match the window's picture in all three. A new QImage is uninitialised, hence the
    // transparent fill before drawing.
    QImage image(WidgetKit::size(family), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const SayingEntry entry(Date(), WidgetSnapshot::Line{text, credit}, true);
    SayingWidgetView(entry, family, true)
        .draw(painter, QRectF(QPointF(0, 0), QSizeF(WidgetKit::size(family))), QGuiApplication::palette());
    return image;
}

// The credit is left empty here, so this fits only snapshots that were written without one.
bool showsSaying(WidgetWindow& window, const QString& text)
{
    return window.picture() == expected(window.family(), text);
}

} // namespace

TEST(ExtensionLoaderTest, LoadsTheSayingWidgetAndRefusesAnythingElse)
{
    const WidgetKit::WidgetBundle* bundle = extension();
    ASSERT_NE(bundle, nullptr);
    ASSERT_EQ(bundle->widgets().size(), 1);
    // The size assertion above has to stop the test first, since first() may not be called on an
    // empty list.
    const WidgetKit::Widget& widget = *bundle->widgets().first();
    EXPECT_EQ(widget.kind(), "Saying");
    EXPECT_EQ(widget.displayName(), "Today's saying");
    EXPECT_EQ(widget.description(), "The saying Quillet has for you, where you already look.");
    EXPECT_EQ(widget.supportedFamilies(), (QList<Family>{Family::systemSmall, Family::systemMedium}));

    QTemporaryDir dir;
    const QString notAPlugin = dir.filePath("saying.so");
    QFile file(notAPlugin);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a library");
    file.close();
    const QString writable = dir.filePath("writable.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_WIDGET_PLUGIN_PATH), writable));
    // The copy has the same bytes as the plugin that loads above, so the added write permission
    // for others is the difference being tested. The existing permissions are kept by the OR.
    QFile::setPermissions(writable, QFile::permissions(writable) | QFileDevice::WriteOther);

    for (const QString& path : {dir.filePath("missing.so"), notAPlugin, writable}) {
        // A new loader for each path keeps an error from one case from satisfying the check of the
        // next.
        ExtensionLoader loader;
        EXPECT_EQ(loader.load(path), nullptr) << path.toStdString();
        EXPECT_FALSE(loader.error().isEmpty());
    }
}

TEST(WidgetHostTest, ShowsTheSnapshotAndReloadsWhenQuilletSaysSo)
{
    ASSERT_NE(extension(), nullptr);
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());
    SharedData data;
    // The snapshot is on disk before the host is shown, so the first pictures can already carry
    // this saying.
    data.show("Well begun is half done, said nobody.");
    // The application and the link each get their own connection, so the reload signal and the
    // click really travel over the bus.
    FakeApp app(bus.connect());
    ASSERT_TRUE(app.registered);
    AppLink link(bus.connect());
    WidgetPlacements places(data.dir.filePath("places.json"));
    WidgetHost host(*extension(), places, link);
    host.show();

    ASSERT_EQ(host.windows().size(), 2u);
    for (const auto& window : host.windows()) {
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->size(), WidgetKit::size(window->family()));
        EXPECT_TRUE(showsSaying(*window, "Well begun is half done, said nobody."));
    }

    // A new snapshot alone changes nothing; the application's signal reloads every widget.
    data.show("Little strokes fell great oaks.");
    // qWait runs the event loop, which gives a reload caused by the file alone the chance to
    // happen and be caught.
    QTest::qWait(100);
    EXPECT_TRUE(showsSaying(*host.windows().front(), "Well begun is half done, said nobody."));
    app.sendReload();
    // The signal arrives through the event loop, so each window is polled for up to five seconds
    // instead of being compared at once.
    for (const auto& window : host.windows())
        EXPECT_TRUE(QTest::qWaitFor([&] { return showsSaying(*window, "Little strokes fell great oaks."); }, 5000));

    // A click asks Quillet for today's saying.
    WidgetWindow& small = *host.windows().front();
    QTest::mouseClick(&small, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app.opened.isEmpty(); }, 5000));
}

TEST(WidgetHostTest, RemembersWhereTheUserPutAWidget)
{
    ASSERT_NE(extension(), nullptr);
    PrivateBus bus;
    SharedData data;
    const QString placesFile = data.dir.filePath("places.json");
    AppLink link(bus.connect());
    // Declared outside the block because it is needed after the first host and its placements are
    // destroyed, which stands for a restart.
    QPoint dropped;
    {
        WidgetPlacements places(placesFile);
        WidgetHost host(*extension(), places, link);
        host.show();
        WidgetWindow& small = *host.windows().front();
        const QPoint start = small.position();
        // The spy is connected before the press and its count adds up: still 0 after the drag,
        // then 1 after the real click.
        QSignalSpy clicks(&small, &WidgetWindow::clicked);
        QTest::mousePress(&small, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // The pointer goes from (10, 10) to (40, 30) to (70, 50). The landing place is not worked
        // out here; wherever the window ends up becomes the reference for the later checks.
        QTest::mouseMove(&small, QPoint(40, 30));
        QTest::mouseMove(&small, QPoint(70, 50));
        QTest::mouseRelease(&small, Qt::LeftButton, Qt::NoModifier, QPoint(70, 50));
        dropped = small.position();
        EXPECT_NE(dropped, start);
        // A drag moves the widget and opens nothing; a press that stays put is a click.
        EXPECT_EQ(clicks.count(), 0);
        QTest::mouseClick(&small, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        EXPECT_EQ(clicks.count(), 1);
        EXPECT_EQ(small.position(), dropped);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(placesFile); }, 5000));
        // Each poll builds a new WidgetPlacements, so it sees what is on disk and not what the
        // host holds in memory. The wait has to end before the block does.
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return WidgetPlacements(placesFile).position("Saying/small") == dropped; }, 5000));
    }
    WidgetPlacements places(placesFile);
    WidgetHost again(*extension(), places, link);
    again.show();
    EXPECT_EQ(again.windows().front()->position(), dropped);
}

TEST(WidgetHostTest, AWidgetWhosePlaceIsOnNoScreenComesBackToItsFirstPlace)
{
    ASSERT_NE(extension(), nullptr);
    PrivateBus bus;
    SharedData data;
    AppLink link(bus.connect());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The first places: one below the other along the left edge of the primary screen.
    const QPoint firstPlace = area.topLeft() + QPoint(24, 24);
    // A stored position and where the window must appear when the host starts from it.
    struct Case {
        const char* name;
        QPoint stored;
        QPoint shown;
    };
    // A widget goes back only when no part of it is on a screen. With an area starting at (0, 0),
    // the second case stores (-5000, 40) and returns to (24, 24), while the fourth stores (-100,
    // 40), still overlaps the screen and stays there.
    const Case cases[] = {
        {"beyond the bottom right", area.bottomRight() + QPoint(5000, 5000), firstPlace},
        {"left of every screen", QPoint(area.left() - 5000, area.top() + 40), firstPlace},
        {"above every screen", QPoint(area.left() + 40, area.top() - 5000), firstPlace},
        {"partly on the screen", QPoint(area.left() - 100, area.top() + 40), QPoint(area.left() - 100, area.top() + 40)},
        {"on the screen", area.topLeft() + QPoint(300, 20), area.topLeft() + QPoint(300, 20)},
    };
    // This place is on the screen, so it must survive even when the small widget is sent back.
    const QPoint mediumPlace = area.topLeft() + QPoint(200, 250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case, so no position carries over from the one before.
        const QString file = data.dir.filePath(QStringLiteral("places-%1.json").arg(c.name));
        {
            WidgetPlacements stored(file);
            ASSERT_TRUE(stored.setPosition(QStringLiteral("Saying/small"), c.stored));
            ASSERT_TRUE(stored.setPosition(QStringLiteral("Saying/medium"), mediumPlace));
        }
        WidgetPlacements places(file);
        WidgetHost host(*extension(), places, link);
        host.show();
        ASSERT_EQ(host.windows().size(), 2u);
        EXPECT_EQ(host.windows()[0]->family(), Family::systemSmall);
        EXPECT_EQ(host.windows()[0]->position(), c.shown);
        EXPECT_EQ(host.windows()[1]->position(), mediumPlace); // the other widget keeps its place
    }
}
