/*
 * Drives a real settings pane with clicks and keys and checks what reaches the stored schedule,
 * the login entry and the application's callbacks. Most tests go from a click through the pane and
 * the model to the defaults file, which storedSchedule() and defaultsBytes() read afresh; others
 * change the model or the permission answer and watch the pane follow. The fixture's clock stands
 * still unless a test moves it, so a stored delivery time shows which step wrote it. Permission
 * answers are queued, so settle() or a wait must come before checking their effect. Tests that
 * change the default locale put it back, since it holds for the whole process.
 */
#include "settings_fixture.h"

#include "core/logging.h"
#include "library/weekday_picker.h"
#include "platform/hot_key.h"
#include "platform/login_item.h"
#include "support/log_capture.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

using namespace quillet;
using namespace quillet::testing;

namespace {

QString raw(Schedule::Arrival arrival)
{
    return Schedule::rawValue(arrival);
}

// An add shortcut whose registration the test settles.
class ScriptedHotKey : public HotKey {
public:
    using HotKey::settle;
};

} // namespace

class SettingsViewTest : public SettingsFixture {};

TEST_F(SettingsViewTest, EachArrivalIsStoredOnceAndResetsTheLastDeliveryOnlyWhenItChanges)
{
    const auto pane = makePane();
    for (const Schedule::Arrival arrival :
         {Schedule::Arrival::setTimes, Schedule::Arrival::everyReturn, Schedule::Arrival::firstOfDay}) {
        SCOPED_TRACE(raw(arrival).toStdString());
        // Each pass gets its own time, so a stored last delivery equal to now can only come from
        // the click below.
        now = now.adding(60);
        const int changes = scheduleChanges;
        click(*pane, ("arrival." + raw(arrival)).toLatin1().constData());
        EXPECT_EQ(storedSchedule().value("arrival").toString(), raw(arrival));
        EXPECT_EQ(storedLastDelivery(), now.secondsSince1970());
        EXPECT_EQ(scheduleChanges, changes + 1);

        // The same choice again changes nothing: the last delivery stays.
        const QByteArray before = defaultsBytes();
        // With the clock moved on, writing the last delivery again would change the bytes, so
        // equal bytes prove that nothing was reset.
        now = now.adding(60);
        click(*pane, ("arrival." + raw(arrival)).toLatin1().constData());
        EXPECT_EQ(defaultsBytes(), before);
        EXPECT_EQ(scheduleChanges, changes + 1);

        // The set-time rows show only for set times.
        const bool setTimes = arrival == Schedule::Arrival::setTimes;
        EXPECT_EQ(control(*pane, "frequency.onceADay")->isVisible(), setTimes);
        EXPECT_EQ(control<QTimeEdit>(*pane, "time")->isVisible(), setTimes);
        EXPECT_EQ(control(*pane, "waitUntilAtMac")->isVisible(), setTimes);
        EXPECT_TRUE(control(*pane, "day2")->isVisible());
    }
}

// Hiding the rows must not clear their values: the choices made under set times are still stored
// under another arrival and come back on the controls.
TEST_F(SettingsViewTest, HiddenSetTimeValuesStayInTheSchedule)
{
    const auto pane = makePane();
    click(*pane, "arrival.setTimes");
    click(*pane, "frequency.everyFewHours");
    click(*pane, "waitUntilAtMac");
    click(*pane, "arrival.firstOfDay");
    const QJsonObject stored = storedSchedule();
    EXPECT_EQ(stored.value("arrival").toString(), "firstOfDay");
    EXPECT_EQ(stored.value("frequency").toString(), "everyFewHours");
    EXPECT_EQ(stored.value("waitUntilAtMac").toBool(), false);

    click(*pane, "arrival.setTimes");
    EXPECT_TRUE(control(*pane, "frequency.everyFewHours")->isChecked());
    EXPECT_FALSE(control(*pane, "waitUntilAtMac")->isChecked());
}

TEST_F(SettingsViewTest, FrequencyRelabelsTheTimeWithoutChangingIt)
{
    const auto pane = makePane();
    click(*pane, "arrival.setTimes");
    auto* time = control<QTimeEdit>(*pane, "time");
    // Reads the first label beside the time field anew at each call, so it sees the text as it is
    // after the latest click.
    const auto label = [&] {
        return qobject_cast<QLabel*>(time->parentWidget()->findChildren<QLabel*>().first())->text();
    };
    EXPECT_EQ(label(), "At");

    // Once a day comes last because the pane starts with it: the label has to change to "Starting
    // at" and back to "At". Hour and minute stay 8:30 throughout.
    const struct {
        const char* button;
        const char* stored;
        const char* label;
    } cases[] = {
        {"frequency.twiceADay", "twiceADay", "Starting at"},
        {"frequency.everyFewHours", "everyFewHours", "Starting at"},
        {"frequency.onceADay", "onceADay", "At"},
    };
    for (const auto& c : cases) {
        click(*pane, c.button);
        const QJsonObject stored = storedSchedule();
        EXPECT_EQ(stored.value("frequency").toString(), c.stored);
        EXPECT_EQ(stored.value("hour").toInt(), 8);
        EXPECT_EQ(stored.value("minute").toInt(), 30);
        EXPECT_EQ(label(), c.label);
    }
}

TEST_F(SettingsViewTest, TheTimeIsWrittenWhenEditingFinishes)
{
    const auto pane = makePane();
    click(*pane, "arrival.setTimes");
    auto* time = control<QTimeEdit>(*pane, "time");
    EXPECT_EQ(time->time(), QTime(8, 30));
    const std::optional<double> lastDelivery = storedLastDelivery();
    // Ten minutes on, a reset of the last delivery can be told from the value remembered above.
    now = now.adding(600);

    // Typing changes only the picker.
    time->setFocus();
    time->setCurrentSection(QDateTimeEdit::HourSection);
    QTest::keyClick(time, Qt::Key_Down);
    // Sets the full value, so the outcome does not hang on what the key did. It does not finish
    // the editing, so the file still says 8.
    time->setTime(QTime(7, 30));
    EXPECT_EQ(storedSchedule().value("hour").toInt(), 8);
    EXPECT_EQ(storedLastDelivery(), lastDelivery);

    // Return ends the editing, and only now are 7:30 and the new last delivery stored.
    QTest::keyClick(time, Qt::Key_Return);
    const QJsonObject stored = storedSchedule();
    EXPECT_EQ(stored.value("hour").toInt(), 7);
    EXPECT_EQ(stored.value("minute").toInt(), 30);
    EXPECT_EQ(storedLastDelivery(), now.secondsSince1970());
}

TEST_F(SettingsViewTest, TheTimeFieldReadsAsTheSentenceUnderItInTheUsersLocale)
{
    const QLocale saved;
    model->updateSchedule(now, [](Schedule& s) {
        s.arrival = Schedule::Arrival::setTimes;
        s.hour = 21;
        s.minute = 30;
    });
    // The locales differ in more than the order of the parts: en_US has a 12-hour clock, en_GB a
    // 24-hour one, and ar_EG has its own digits.
    const QString locales[] = {"en_US", "en_GB", "C", "de_DE", "ko_KR", "ar_EG"};
    for (const QString& name : locales) {
        SCOPED_TRACE(name.toStdString());
        QLocale::setDefault(QLocale(name));
        // Made after the default locale is set and anew for each one, so no text from the previous
        // locale is left.
        const auto pane = makePane();
        const QString sentence = Words::time(*Calendar::current().timeOnDay(21, 30, 0, now));
        EXPECT_EQ(control<QTimeEdit>(*pane, "time")->text(), sentence);
        EXPECT_TRUE(control<WrappingText>(*pane, "waitingHelp")->text().contains(sentence));
    }
    QLocale::setDefault(saved);
}

// Selecting everything and typing must fill the hours first and then the minutes, with or without
// a separator: "0745" becomes 7 and 45, and "21:05" becomes 21 and 5.
TEST_F(SettingsViewTest, TypingOverTheWholeTimeStartsAtTheHours)
{
    const QLocale saved;
    struct Case {
        const char* locale;
        const char* typed;
        int hour;
        int minute;
    };
    const Case cases[] = {
        {"en_GB", "0745", 7, 45},
        {"en_GB", "21:05", 21, 5},
        {"en_US", "0745", 7, 45}, // in the morning, as it was
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        // Every case starts from 8:30 again. Otherwise the 21:05 of the second case would carry
        // over, and the third, which keeps the half of the day it finds, would begin in the
        // evening.
        model->updateSchedule(now, [](Schedule& s) {
            s.arrival = Schedule::Arrival::setTimes;
            s.hour = 8;
            s.minute = 30;
        });
        const auto pane = makePane();
        auto* time = control<QTimeEdit>(*pane, "time");
        time->setFocus();
        QTest::keyClick(time, Qt::Key_A, Qt::ControlModifier);
        // Without the whole text selected, the keys would go into one section and the rest of the
        // test would say nothing about typing over the time.
        ASSERT_EQ(time->findChild<QLineEdit*>()->selectedText(), time->text());
        QTest::keyClicks(time, QString::fromLatin1(c.typed));
        QTest::keyClick(time, Qt::Key_Return);
        EXPECT_EQ(storedSchedule().value("hour").toInt(), c.hour);
        EXPECT_EQ(storedSchedule().value("minute").toInt(), c.minute);
    }
    QLocale::setDefault(saved);
}

// Days are numbered from 1 for Sunday to 7 for Saturday, so the starting set of 2 to 6 is Monday
// to Friday. Each click must take out one day and cause one schedule change, and taking out the
// last is allowed.
TEST_F(SettingsViewTest, WeekdaysSwitchOneAtATimeDownToNone)
{
    const auto pane = makePane();
    auto* picker = pane->findChild<WeekdayPicker*>();
    ASSERT_NE(picker, nullptr);
    QSet<int> expected = model->schedule().weekdays;
    ASSERT_EQ(expected, QSet<int>({2, 3, 4, 5, 6}));
    // Reads the days from the file rather than the model, so a change that was never saved shows
    // up.
    const auto storedDays = [&] {
        QSet<int> days;
        for (const QJsonValue day : storedSchedule().value("weekdays").toArray())
            days.insert(day.toInt());
        return days;
    };

    for (const int day : {2, 3, 4, 5, 6}) {
        const int changes = scheduleChanges;
        click(*pane, QStringLiteral("day%1").arg(day).toLatin1().constData());
        expected.remove(day);
        EXPECT_EQ(storedDays(), expected);
        EXPECT_EQ(scheduleChanges, changes + 1);
    }
    // A missing key would also read as an empty set; this tells "no days" stored as such from
    // nothing stored.
    EXPECT_TRUE(storedSchedule().contains("weekdays"));
    for (int day = 1; day <= 7; ++day)
        EXPECT_FALSE(picker->button(day)->isChecked()) << day;

    click(*pane, "day1");
    EXPECT_EQ(storedDays(), QSet<int>({1}));
    EXPECT_TRUE(picker->button(1)->isChecked());
}

TEST_F(SettingsViewTest, TheWeekStartsOnTheLocalesFirstDay)
{
    const QLocale saved;
    const struct {
        const char* locale;
        QList<int> days;
        const char* firstName;
    } cases[] = {
        {"en_US", {1, 2, 3, 4, 5, 6, 7}, "Sunday"},
        {"de_DE", {2, 3, 4, 5, 6, 7, 1}, "Montag"},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(WeekdayPicker::days(), c.days) << c.locale;
        WeekdayPicker picker;
        picker.show();
        // Buttons are looked up by day number, not by place, so their x positions must grow in the
        // expected order. Starting at -1 lets the first button stand at 0.
        int previousX = -1;
        for (const int day : c.days) {
            const int x = picker.button(day)->x();
            EXPECT_GT(x, previousX) << c.locale << " day " << day;
            previousX = x;
        }
        EXPECT_EQ(picker.button(c.days.first())->accessibleName(), QString::fromUtf8(c.firstName));
    }
    QLocale::setDefault(saved);
}

// Starts with the switch off, so the help first speaks of a missed saying. One click must store
// the new value and change the text of the same widget, with no new pane made.
TEST_F(SettingsViewTest, TheWaitingHelpFollowsTheSwitchAndTheTime)
{
    model->updateSchedule(now, [](Schedule& s) {
        s.arrival = Schedule::Arrival::setTimes;
        s.hour = 8;
        s.minute = 0;
        s.waitUntilAtMac = false;
    });
    const auto pane = makePane();
    auto* help = control<WrappingText>(*pane, "waitingHelp");
    const QString eight = Words::time(*Calendar::current().timeOnDay(8, 0, 0, now));
    EXPECT_EQ(help->text(),
              QString("If your computer is asleep at %1, you'll miss that saying and get the next one.").arg(eight));

    click(*pane, "waitUntilAtMac");
    EXPECT_EQ(storedSchedule().value("waitUntilAtMac").toBool(), true);
    EXPECT_EQ(help->text(),
              QString("If your computer is asleep or locked at %1, your saying will be there when you come back.")
                  .arg(eight));
}

TEST_F(SettingsViewTest, ShowingTheScheduleNeverWritesItBack)
{
    struct Case {
        const char* name;
        Date now;
        int hour;
        int minute;
    };
    // The second case is a time that the night of the clock change skips: it shows as 03:00.
    const Case cases[] = {
        {"a usual day", utc(2027, 1, 13, 9, 0), 8, 30},
        {"a skipped time", utc(2027, 3, 28, 9, 0), 2, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        now = c.now;
        // Done before the bytes are taken, so that this write is not counted as one of the pane's.
        model->updateSchedule(now, [&c](Schedule& s) {
            s.arrival = Schedule::Arrival::setTimes;
            s.hour = c.hour;
            s.minute = c.minute;
        });
        const QByteArray before = defaultsBytes();
        const int changes = scheduleChanges;
        {
            auto pane = makePane();
            // Looking at every control, the time picker included, is not editing it.
            auto* time = control<QTimeEdit>(*pane, "time");
            time->setFocus();
            // Taking the focus from the time field makes Qt report that editing has finished,
            // though nothing was typed. If the pane then stored what it shows, the skipped 2:30
            // would turn into 3:00.
            control(*pane, "day2")->setFocus();
            settle();
            pane->close();
        }
        // Lets events queued by the pane run before the comparison, so a late write would be
        // caught too.
        settle();
        EXPECT_EQ(defaultsBytes(), before);
        EXPECT_EQ(scheduleChanges, changes);
    }
}

// A change to the model must flow to the controls and stop there. Setting the controls could set
// off their own change handlers; one schedule change in all and unchanged bytes show that nothing
// was written back.
TEST_F(SettingsViewTest, AChangeFromElsewhereRedrawsWithoutWritingAgain)
{
    const auto pane = makePane();
    model->updateSchedule(now, [](Schedule& s) {
        s.arrival = Schedule::Arrival::setTimes;
        s.frequency = Schedule::Frequency::twiceADay;
        s.hour = 6;
        s.minute = 15;
        s.weekdays = {1, 7};
        s.delivery = Schedule::Delivery::quiet;
    });
    const QByteArray after = defaultsBytes();
    settle();
    EXPECT_EQ(scheduleChanges, 1);
    EXPECT_EQ(defaultsBytes(), after);
    EXPECT_TRUE(control(*pane, "arrival.setTimes")->isChecked());
    EXPECT_TRUE(control(*pane, "frequency.twiceADay")->isChecked());
    EXPECT_EQ(control<QTimeEdit>(*pane, "time")->time(), QTime(6, 15));
    EXPECT_TRUE(control(*pane, "day1")->isChecked());
    EXPECT_FALSE(control(*pane, "day2")->isChecked());
    EXPECT_TRUE(control(*pane, "delivery.quiet")->isChecked());
    EXPECT_FALSE(pane->findChild<QWidget*>("permissionRow")->isVisible());
}

TEST_F(SettingsViewTest, ChoosingNotificationsAsksAndQuietAsksNothing)
{
    answer = NotificationPermission::notAsked;
    answerAfterRequest = NotificationPermission::allowed;
    const auto pane = makePane();
    // At least one, since showing the pane and the program becoming active can both read the
    // permission.
    EXPECT_GE(reads, 1);
    EXPECT_EQ(requests, 0); // the delivery found when shown asks nothing
    EXPECT_EQ(pane->permission(), NotificationPermission::notAsked);

    // Notifications are the delivery at the start, so quiet has to come first for the later click
    // to be a change.
    click(*pane, "delivery.quiet");
    settle();
    EXPECT_EQ(storedSchedule().value("delivery").toString(), "quiet");
    EXPECT_FALSE(pane->findChild<QWidget*>("permissionRow")->isVisible());
    EXPECT_EQ(requests, 0);

    click(*pane, "delivery.notification");
    // The request is counted at the click, but the answer arrives through the event loop, so the
    // permission has to be waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->permission() == NotificationPermission::allowed; }, 3000));
    EXPECT_EQ(storedSchedule().value("delivery").toString(), "notification");
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(pane->findChild<QWidget*>("permissionRow")->isVisible());
}

// Builds one pane for each permission and gathers the visible texts of the row, from both kinds of
// label, so that text left in hidden widgets does not count.
TEST_F(SettingsViewTest, ThePermissionRowSaysWhatHolds)
{
    const struct {
        NotificationPermission permission;
        const char* text;
        bool allowButton;
    } cases[] = {
        {NotificationPermission::allowed, "While Do Not Disturb is on", false},
        {NotificationPermission::notAsked, "Quillet needs your say-so to send notifications", true},
        {NotificationPermission::denied, "No notification service is running on your desktop", false},
    };
    for (const auto& c : cases) {
        answer = c.permission;
        const auto pane = makePane();
        auto* row = pane->findChild<QWidget*>("permissionRow");
        QStringList shown;
        for (const WrappingText* text : row->findChildren<WrappingText*>())
            if (text->isVisible())
                shown.append(text->text());
        for (const QLabel* label : row->findChildren<QLabel*>())
            if (label->isVisible())
                shown.append(label->text());
        EXPECT_TRUE(shown.join('\n').contains(c.text)) << shown.join('\n').toStdString();
        auto* allow = pane->findChild<QAbstractButton*>("allowNotifications");
        EXPECT_EQ(allow->isVisible(), c.allowButton);
        // Nothing else in the row can be pressed: there is no settings page to open here.
        int buttons = 0;
        for (const QAbstractButton* button : row->findChildren<QAbstractButton*>())
            buttons += button->isVisible() ? 1 : 0;
        EXPECT_EQ(buttons, c.allowButton ? 1 : 0);
        if (c.allowButton) {
            QTest::mouseClick(allow, Qt::LeftButton);
            settle();
            // The count runs over the whole loop. It is 1 because only the case not yet asked has
            // a button to press.
            EXPECT_EQ(requests, 1);
            EXPECT_EQ(pane->permission(), NotificationPermission::allowed);
        }
    }
}

TEST_F(SettingsViewTest, WaitingToBeAllowedPollsUntilAllowed)
{
    answer = NotificationPermission::denied;
    const auto pane = makePane();
    EXPECT_TRUE(pane->isWaitingToBeAllowed());
    // The short interval lets several polls fit into the waits below.
    pane->setPollInterval(std::chrono::milliseconds(20));
    const int readsBefore = reads;
    // Three more reads, since a single one could also come from something other than the polling.
    EXPECT_TRUE(QTest::qWaitFor([&] { return reads >= readsBefore + 3; }, 3000));

    answer = NotificationPermission::allowed;
    EXPECT_TRUE(QTest::qWaitFor([&] { return pane->permission() == NotificationPermission::allowed; }, 3000));
    const int readsWhenAllowed = reads;
    // Room for ten polls at 20 milliseconds; no new read means that polling stopped once the
    // answer was allowed.
    QTest::qWait(200);
    EXPECT_EQ(reads, readsWhenAllowed);
}

// A denied permission makes the pane poll only if notifications are the chosen delivery. With
// quiet it must stay still, yet read once when the program becomes active.
TEST_F(SettingsViewTest, QuietDeliveryNeverPollsButReadsOnActivation)
{
    model->updateSchedule(now, [](Schedule& s) { s.delivery = Schedule::Delivery::quiet; });
    answer = NotificationPermission::denied;
    const auto pane = makePane();
    pane->setPollInterval(std::chrono::milliseconds(10));
    const int shown = reads;
    EXPECT_GE(shown, 1);
    // Ten intervals of 10 milliseconds pass without a read.
    QTest::qWait(100);
    EXPECT_EQ(reads, shown);

    // Emits the signal directly, so the test does not depend on a window system to switch
    // programs.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    settle();
    EXPECT_EQ(reads, shown + 1);
    EXPECT_EQ(pane->permission(), NotificationPermission::denied);
}

// The queued call belongs to the application, not to the pane, so it still runs in settle() after
// the pane is destroyed. The callback must then leave the pane alone; the test passes by getting
// through this and having asked once.
TEST_F(SettingsViewTest, AnAnswerAfterThePaneHasGoneIsDropped)
{
    auto pane = makePane();
    click(*pane, "delivery.quiet");
    click(*pane, "delivery.notification"); // the request's answer is queued
    pane.reset();
    settle();
    EXPECT_EQ(requests, 1);
}

// Works on the login entry in the fixture's private configuration folder. A plain file in place of
// the autostart folder makes writing the entry fail until it is removed.
class LoginSwitchTest : public SettingsFixture {
protected:
    QString autostart() const { return QFileInfo(LoginItem::filePath()).absolutePath(); }
    // A file where the autostart folder belongs: nothing can be written there, even by root.
    void blockAutostart() const
    {
        // Makes only the parent; the last part of the path has to stay free for the blocking file.
        QDir().mkpath(QFileInfo(autostart()).absolutePath());
        QFile blocker(autostart());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    void unblockAutostart() const { QFile::remove(autostart()); }
    // The sentence the user sees, or an empty string while the line is hidden, whatever text it
    // still holds.
    static QString problem(const QWidget& pane)
    {
        const auto* line = pane.findChild<WrappingText*>("loginProblem");
        return line->isVisible() ? line->text() : QString();
    }
};

TEST_F(LoginSwitchTest, TurningOnAndOffWritesAndRemovesTheEntry)
{
    const auto pane = makePane();
    auto* loginSwitch = control(*pane, "startsAtLogin");
    EXPECT_FALSE(loginSwitch->isChecked());
    click(*pane, "startsAtLogin");
    EXPECT_TRUE(LoginItem::isRegistered());
    EXPECT_TRUE(loginSwitch->isChecked());
    click(*pane, "startsAtLogin");
    EXPECT_FALSE(LoginItem::isRegistered());
    EXPECT_FALSE(QFileInfo::exists(LoginItem::filePath()));

    // A new pane reads the entry afresh.
    ASSERT_TRUE(LoginItem::set(true));
    const auto again = makePane();
    EXPECT_TRUE(control(*again, "startsAtLogin")->isChecked());
}

// Goes through a refused click, a click that asks for what already holds, and one that succeeds.
// The sentence must appear with the first, outlast the second and go with the third, and only the
// first may log an error.
TEST_F(LoginSwitchTest, ARefusedChangeIsLoggedSaidAndUndoneOnTheSwitch)
{
    blockAutostart();
    const auto pane = makePane();
    LogCapture log;
    click(*pane, "startsAtLogin");
    EXPECT_EQ(log.count(QtCriticalMsg, QLatin1StringView(lcApp().categoryName())), 1) << log.text().toStdString();
    EXPECT_TRUE(log.text().startsWith("Changing the login item failed: ")) << log.text().toStdString();
    EXPECT_TRUE(problem(*pane).startsWith("Your desktop would not change this."));
    EXPECT_FALSE(control(*pane, "startsAtLogin")->isChecked());

    // Asking for what the system already reports calls nothing and keeps the sentence.
    unblockAutostart();
    // The entry is made without the pane knowing, so its switch still shows off and the next click
    // asks for on, which is already so.
    ASSERT_TRUE(LoginItem::set(true));
    click(*pane, "startsAtLogin");
    EXPECT_TRUE(control(*pane, "startsAtLogin")->isChecked());
    EXPECT_FALSE(problem(*pane).isEmpty());

    // A change that succeeds takes the sentence away.
    click(*pane, "startsAtLogin");
    EXPECT_FALSE(LoginItem::isRegistered());
    EXPECT_TRUE(problem(*pane).isEmpty());
    EXPECT_EQ(log.count(QtCriticalMsg, QLatin1StringView(lcApp().categoryName())), 1);
}

TEST_F(SettingsViewTest, TheShortcutRowNamesTheKeysThatAreBoundOrSaysThereAreNone)
{
    {
        const auto pane = makePane(); // no shortcut was made at all
        EXPECT_EQ(control<QLabel>(*pane, "addShortcut")->text(), "None");
    }

    // Declared before the pane, so it is destroyed after it; the pane's actions hold a pointer to
    // it.
    ScriptedHotKey hotKey;
    SettingsActions withShortcut = actions();
    withShortcut.addShortcut = &hotKey;
    SettingsView pane(*model, withShortcut, nullptr);
    auto* keys = control<QLabel>(pane, "addShortcut");
    EXPECT_EQ(keys->text(), "None"); // the desktop has not answered yet

    // The row follows each answer: the keys the desktop chose, or none.
    struct Step {
        HotKey::State state;
        const char* text;
        const char* shown;
    };
    const Step steps[] = {
        {HotKey::State::registered, "Ctrl+Alt+Q", "Ctrl+Alt+Q"},
        {HotKey::State::registered, "Super+Shift+K", "Super+Shift+K"},
        {HotKey::State::failed, "", "None"},
        {HotKey::State::registered, "", "None"}, // registered, but the keys are not known
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.text);
        // Stands in for the desktop's answer. The same label is checked after each step, so the
        // row must follow later answers as well as the first, and go back to "None" when the keys
        // are lost.
        hotKey.settle(step.state, QString::fromLatin1(step.text), QString());
        EXPECT_EQ(keys->text(), step.shown);
    }
}

TEST_F(SettingsViewTest, AboutShowsTheAboutWindowAndQuitEndsTheProgram)
{
    const auto pane = makePane();
    click(*pane, "about");
    EXPECT_EQ(aboutShown, 1);

    // Quitting leaves the event loop.
    bool clicked = false;
    // Runs once exec() has started. A quit before that would have no loop to end, and exec() would
    // then keep running.
    QTimer::singleShot(0, [&] {
        clicked = true;
        click(*pane, "quit");
    });
    // If the button does nothing, this ends the loop after five seconds with 1, so the test fails
    // instead of hanging.
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(clicked);
}
