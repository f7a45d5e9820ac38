// End to end: a saying posted to a real notification server (dunst on a virtual screen).

#include "app/notifier.h"

#include "platform/dbus_notification_center.h"

#include "support/log_capture.h"
#include "support/printers.h"
#include "support/private_bus.h"

#include <QDBusConnectionInterface>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace quillet;
using namespace quillet::testing;

namespace {

// Runs a program to its end with the given environment; its standard output, or none.
std::optional<QByteArray> run(const QString& program, const QStringList& arguments,
                              const QProcessEnvironment& environment)
{
    // Gives nothing when the program cannot start, runs longer than ten seconds, crashes or exits
    // with a code other than 0. A program that is still running is killed when process is
    // destroyed.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

TEST(NotifierWithDunst, ADeliveredSayingShowsWithItsTitleAndBody)
{
    // The test needs real programs, so a machine that lacks one of them skips it instead of
    // failing. "import" is ImageMagick's screenshot tool.
    for (const char* program : {"Xvfb", "dunst", "dunstctl", "import"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            GTEST_SKIP() << program << " is not installed";
    }
    PrivateBus bus;
    ASSERT_TRUE(bus.isRunning());

    QProcess xvfb;
    // With "-displayfd 1" Xvfb picks a free display itself and writes its number to standard
    // output, which QProcess reads.
    xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                        QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                                        QStringLiteral("tcp"), QStringLiteral("-noreset")});
    QString display;
    // Output may come in pieces, so the number is read only once a whole line is there: "99" and a
    // line break become ":99". On a timeout or an early exit waitForReadyRead returns false, and
    // display stays empty for the check below.
    while (display.isEmpty() && xvfb.waitForReadyRead(10000)) {
        if (xvfb.canReadLine())
            display = QLatin1Char(':') + QString::fromUtf8(xvfb.readLine()).trimmed();
    }
    ASSERT_FALSE(display.isEmpty()) << "Xvfb did not start";

    // A copy for the child processes only; the test's own environment stays unchanged. dunst,
    // dunstctl and import all need it to reach the same screen and bus.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
    // With this variable left in place, dunst could choose a running Wayland session over the
    // virtual screen.
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess dunst;
    dunst.setProcessEnvironment(environment);
    dunst.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    dunst.start(QStringLiteral("dunst"),
                {QStringLiteral("-config"), QStringLiteral(QUILLET_SOURCE_DIR "/resources/test/dunstrc")});
    QDBusConnection connection = bus.connect();
    // A started process is not enough: until dunst owns the name on the bus, a post has no server
    // to go to.
    const auto dunstRuns = [&] {
        return connection.interface()->isServiceRegistered(DBusNotificationCenter::serviceName).value();
    };
    ASSERT_TRUE(QTest::qWaitFor(dunstRuns, 10000)) << "dunst did not take the notification name";

    Notifier notifier(std::make_unique<DBusNotificationCenter>(connection));
    notifier.start();
    Saying saying;
    saying.id = QUuid::createUuid();
    // The characters <, > and & are there to show that the body is escaped on its way to dunst.
    saying.text = QStringLiteral("Less is <more> & so it goes.");
    saying.credit = QStringLiteral("Mies");
    LogCapture log;
    notifier.post(saying, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !log.lines.isEmpty(); }, 10000));
    ASSERT_EQ(log.lines.constFirst().text, QStringLiteral("A saying was posted as a notification."));

    // A failed dunstctl call counts as "not displayed yet", so the wait simply tries again. The
    // output is trimmed because it ends with a line break.
    const auto displayed = [&] {
        return run(QStringLiteral("dunstctl"), {QStringLiteral("count"), QStringLiteral("displayed")}, environment)
                   .value_or(QByteArray())
                   .trimmed() == "1";
    };
    ASSERT_TRUE(QTest::qWaitFor(displayed, 10000));
    QTest::qWait(500); // let dunst draw it
    const QString screenshots = QStringLiteral(QUILLET_BINARY_DIR "/screenshots");
    QDir().mkpath(screenshots);
    const QString screenshot = screenshots + QStringLiteral("/notifier-dunst.png");
    // A picture left by an earlier run would otherwise satisfy the size check even if import wrote
    // nothing.
    QFile::remove(screenshot);
    ASSERT_TRUE(
        run(QStringLiteral("import"),
            {QStringLiteral("-display"), display, QStringLiteral("-window"), QStringLiteral("root"), screenshot},
            environment));
    // This shows only that a picture was written. The words are checked through the history below.
    EXPECT_GT(QFileInfo(screenshot).size(), 0);

    // A closed notification goes to the history, where its words can be read back.
    ASSERT_TRUE(run(QStringLiteral("dunstctl"), {QStringLiteral("close")}, environment));
    // Kept outside the lambda so that the last answer can be printed on failure and parsed after
    // success.
    std::optional<QByteArray> history;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            history = run(QStringLiteral("dunstctl"), {QStringLiteral("history")}, environment);
            return history && history->contains("Today's saying");
        },
        10000))
        << (history ? history->toStdString() : std::string("no history"));
    // The history is an array of arrays under "data", and the entries are in the first inner one.
    // Only one saying was posted on this private bus, so exactly one entry is expected.
    const QJsonArray entries =
        QJsonDocument::fromJson(*history).object()[QStringLiteral("data")].toArray().first().toArray();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    // Each property of an entry is an object of its own that holds its value under "data".
    const auto field = [&](const char* name) {
        return entry[QLatin1String(name)].toObject()[QStringLiteral("data")].toString();
    };
    EXPECT_EQ(field("appname"), QStringLiteral("Quillet"));
    EXPECT_EQ(field("summary"), QStringLiteral("Today's saying"));
    // dunst interprets markup, so it was sent escaped (and shows as written, see the screenshot).
    EXPECT_EQ(field("body"), QStringLiteral("Less is &lt;more&gt; &amp; so it goes.\nMies"));

    // dunst is stopped before the X server it draws on. When an ASSERT ends the test early these
    // lines are not reached, and the QProcess destructors kill both programs.
    dunst.terminate();
    dunst.waitForFinished(3000);
    xvfb.terminate();
    xvfb.waitForFinished(3000);
}

} // namespace
