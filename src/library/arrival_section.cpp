/*
 * Builds the rows that edit the model's schedule and keeps them in step with it. Data goes round
 * in a circle: a control the user works changes the schedule through SettingsForm::edit, and the
 * model's scheduleChanged signal runs refresh, which sets every control from the schedule again.
 * The constructor calls refresh last, because it touches all the controls and rows made before it.
 * The enum values themselves serve as button ids and segment indexes, so no table is needed to get
 * from a control back to the schedule.
 */
#include "library/arrival_section.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/saying_model.h"
#include "library/segmented_control.h"
#include "library/settings_form.h"
#include "library/time_field.h"
#include "library/time_field_accessible.h"
#include "library/weekday_picker.h"
#include "ui/toggle_switch.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QTimeZone>
#include <QVBoxLayout>

namespace quillet {

namespace {

using Arrival = Schedule::Arrival;
using Frequency = Schedule::Frequency;

// The moment that is today at the schedule's time of day (a time the day skips moves to the
// next one that exists); now itself when the calendar cannot place it.
Date todayAt(const Schedule& schedule)
{
    const Date now = clock::now();
    return Calendar::current().timeOnDay(schedule.hour, schedule.minute, 0, now).value_or(now);
}

} // namespace

ArrivalSection::ArrivalSection(SayingModel& model, QWidget* parent) : QWidget(parent), model_(model)
{
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(10);

    // The rhythm.
    arrivals_ = new QButtonGroup(this);
    const struct {
        Arrival arrival;
        QString title;
        QString detail;
    } choices[] = {
        {Arrival::firstOfDay, tr("When I first open my computer each day"),
         tr("Your saying is waiting the moment you sit down in the morning.")},
        {Arrival::everyReturn, tr("Every time I come back to my computer"),
         tr("A fresh one after each break, never more than one an hour.")},
        {Arrival::setTimes, tr("At set times of day"), tr("You choose the time, and how often.")},
    };
    auto* arrivalBox = new QWidget(this);
    arrivalBox->setAccessibleName(tr("When"));
    auto* arrivalRows = new QVBoxLayout(arrivalBox);
    arrivalRows->setContentsMargins(0, 0, 0, 0);
    arrivalRows->setSpacing(8);
    for (const auto& choice : choices) {
        auto* row = new ChoiceRow(choice.title, choice.detail, arrivalBox);
        row->button()->setObjectName(QStringLiteral("arrival.") + Schedule::rawValue(choice.arrival));
        // The id is the enum value: the click handler casts it back and refresh finds the button
        // by it. Each Arrival therefore needs a button here, or refresh would get a null one. The
        // order of the choices matters only on screen.
        arrivals_->addButton(row->button(), int(choice.arrival));
        arrivalRows->addWidget(row);
    }
    rows->addWidget(arrivalBox);
    connect(arrivals_, &QButtonGroup::idClicked, this,
            [this](int id) { SettingsForm::edit(model_, [id](Schedule& s) { s.arrival = Arrival(id); }); });

    // How often, as segments in the order of the frequencies.
    const struct {
        Frequency frequency;
        QString title;
    } frequencies[] = {
        {Frequency::onceADay, tr("Once a day")},
        {Frequency::twiceADay, tr("Twice a day")},
        {Frequency::everyFewHours, tr("Every few hours")},
    };
    QStringList titles;
    for (const auto& frequency : frequencies)
        titles.append(frequency.title);
    frequencies_ = new SegmentedControl(tr("How often"), titles, this);
    frequencies_->setObjectName(QStringLiteral("frequency"));
    for (int i = 0; i < frequencies_->count(); ++i) {
        frequencies_->segment(i)->setObjectName(QStringLiteral("frequency.") +
                                                Schedule::rawValue(frequencies[i].frequency));
    }
    frequencyRow_ = SettingsForm::labelledRow(tr("How often"), frequencies_);
    rows->addWidget(frequencyRow_);
    // The index is cast straight to a Frequency and refresh casts back, so the table has to follow
    // the enum's values from 0 up; with two rows swapped, each would store the other's frequency.
    connect(frequencies_, &SegmentedControl::activated, this, [this](int index) {
        SettingsForm::edit(model_, [index](Schedule& s) { s.frequency = Frequency(index); });
    });

    // From what time.
    installTimeFieldAccessibility();
    time_ = new TimeField(this);
    time_->setObjectName(QStringLiteral("time"));
    timeLabel_ = new QLabel(this);
    timeLabel_->setTextFormat(Qt::PlainText);
    timeLabel_->setBuddy(time_);
    timeRow_ = SettingsForm::labelledRow(timeLabel_, time_);
    rows->addWidget(timeRow_);
    // This comes when Return is pressed or the field loses focus, not at each keystroke, so a
    // half-typed time is not stored. It also comes when nothing changed, which writeTime sorts
    // out.
    connect(time_, &QTimeEdit::editingFinished, this, &ArrivalSection::writeTime);

    // On which days.
    weekdays_ = new WeekdayPicker(this);
    // This row has no member because refresh does not hide it, unlike the frequency, time and
    // waiting rows.
    rows->addWidget(SettingsForm::labelledRow(tr("On"), weekdays_));
    connect(weekdays_, &WeekdayPicker::selectionEdited, this,
            [this](const QSet<int>& days) { SettingsForm::edit(model_, [&days](Schedule& s) { s.weekdays = days; }); });

    // Whether a due saying waits.
    waiting_ = new ToggleSwitch(this);
    waiting_->setObjectName(QStringLiteral("waitUntilAtMac"));
    waiting_->setAccessibleName(tr("Wait until I'm at my computer"));
    waitingHelp_ = SettingsForm::caption(QString());
    waitingHelp_->setObjectName(QStringLiteral("waitingHelp"));
    waitingRow_ =
        SettingsForm::labelledRow(SettingsForm::twoLines(tr("Wait until I'm at my computer"), waitingHelp_), waiting_);
    rows->addWidget(waitingRow_);
    connect(waiting_, &QAbstractButton::clicked, this,
            [this](bool on) { SettingsForm::edit(model_, [on](Schedule& s) { s.waitUntilAtMac = on; }); });

    connect(&model_, &SayingModel::scheduleChanged, this, &ArrivalSection::refresh);
    refresh();
}

QString ArrivalSection::waitingHelp() const
{
    // Taken through todayAt like the picker's time, so the sentence and the picker name the same
    // time on a day that skips the stored one.
    const QString time = Words::time(todayAt(model_.schedule()));
    return model_.schedule().waitUntilAtMac
               ? tr("If your computer is asleep or locked at %1, your saying will be there when you come back.")
                     .arg(time)
               : tr("If your computer is asleep at %1, you'll miss that saying and get the next one.").arg(time);
}

QTime ArrivalSection::shownTime() const
{
    const Date moment = todayAt(model_.schedule());
    // The calendar's own zone is used, since it placed the moment; the system's zone could show
    // another hour. A moment at 15:00 UTC shows as 17:00 in a zone two hours ahead. An unknown
    // zone name falls back to UTC, so the picker still gets a time.
    const QTimeZone zone(Calendar::current().zoneName().toUtf8());
    return QDateTime::fromMSecsSinceEpoch(qint64(moment.secondsSince1970() * 1000),
                                          zone.isValid() ? zone : QTimeZone::utc())
        .time();
}

void ArrivalSection::writeTime()
{
    // Leaving the picker untouched writes nothing, even where the shown time differs from the
    // stored one (a time the day skips shows as the next one that exists).
    const QTime time = time_->time();
    // With 2:30 stored on a day whose clock jumps from 2:00 to 3:00, the field shows 3:00; leaving
    // it unchanged gives 3:00 back, equal to shownTime_, and 2:30 stays stored.
    if (!time.isValid() || time == shownTime_)
        return;
    // Only the time of day counts; the picker's day is not looked at.
    SettingsForm::edit(model_, [&time](Schedule& s) {
        s.hour = time.hour();
        s.minute = time.minute();
    });
}

void ArrivalSection::refresh()
{
    // Showing the schedule is not changing it: no control may write back from here.
    const Schedule& schedule = model_.schedule();
    const bool setTimes = schedule.arrival == Arrival::setTimes;
    {
        // The blocker is on the group, so the button still tells its own listeners. Checking one
        // button is enough: the group is exclusive and unchecks the other.
        const QSignalBlocker blockArrivals(arrivals_);
        arrivals_->button(int(schedule.arrival))->setChecked(true);
    }
    frequencies_->setCurrentIndex(int(schedule.frequency));
    {
        const QSignalBlocker blockTime(time_);
        // Kept together with what the field gets: writeTime takes a difference between the two for
        // an edit, so setting one without the other would make or hide one.
        shownTime_ = shownTime();
        time_->setTime(shownTime_);
    }
    {
        const QSignalBlocker blockDays(weekdays_);
        weekdays_->setSelection(schedule.weekdays);
    }
    {
        const QSignalBlocker blockWaiting(waiting_);
        waiting_->setChecked(schedule.waitUntilAtMac);
    }
    const QString timeTitle = schedule.frequency == Frequency::onceADay ? tr("At") : tr("Starting at");
    timeLabel_->setText(timeTitle);
    // Named outright rather than through its label, so that a screen reader hears of the new name.
    if (time_->accessibleName() != timeTitle)
        time_->setAccessibleName(timeTitle);
    waitingHelp_->setText(waitingHelp());
    // The controls above are set even while their rows are hidden, so changing to set times shows
    // rows that already hold the schedule's values.
    frequencyRow_->setVisible(setTimes);
    timeRow_->setVisible(setTimes);
    waitingRow_->setVisible(setTimes);
}

} // namespace quillet
