/*
 * Restores the delivery state from the user defaults, answers lookups across both stores, and
 * keeps the schedule in step with other devices. Later changes to a held value go through a
 * private setter that writes the key and signals a change, so memory and defaults move together. A
 * local edit and times received from elsewhere both end in keepSchedule, which also empties the
 * plan. They differ in the change time: updateSchedule makes a new one, while apply takes over the
 * received one and uses it to decide which side wins.
 */
#include "saying_model.h"

#include "json.h"
#include "logging.h"
#include "review_prompt.h"
#include "saying_picker.h"
#include "shared_times.h"
#include "uuid_text.h"

#include <QJsonArray>
#include <QLatin1StringView>

#include <algorithm>
#include <tuple>
#include <vector>

namespace quillet {

namespace {

constexpr QLatin1StringView scheduleKey{"schedule"};
constexpr QLatin1StringView plannedKey{"planned"};
constexpr QLatin1StringView currentIDKey{"currentID"};
constexpr QLatin1StringView hasUnreadKey{"hasUnread"};
constexpr QLatin1StringView lastDeliveryAtKey{"lastDeliveryAt"};
constexpr QLatin1StringView timesChangedAtKey{"timesChangedAt"};
constexpr QLatin1StringView firstOpenedAtKey{"firstOpenedAt"};
constexpr QLatin1StringView reviewAskedAtKey{"reviewAskedAt"};

// A stored timestamp (seconds since 1970). A value that is not a finite moment in range counts
// as absent: a NaN last delivery would make every later comparison false and stop deliveries.
std::optional<Date> storedMoment(const UserDefaults& defaults, QLatin1StringView key)
{
    const std::optional<double> seconds = defaults.number(key);
    if (!seconds)
        return std::nullopt;
    const Date moment = Date::fromSecondsSince1970(*seconds);
    if (!moment.isInStoredRange())
        return std::nullopt;
    return moment;
}

// Gives nothing when the key is absent or its bytes are not a JSON object, so that the constructor
// can put a default Schedule in its place.
std::optional<Schedule> storedSchedule(const UserDefaults& defaults)
{
    const std::optional<QByteArray> data = defaults.data(scheduleKey);
    if (!data)
        return std::nullopt;
    const std::optional<QJsonValue> document = json::parse(*data);
    if (!document || !document->isObject())
        return std::nullopt;
    return Schedule::fromJson(document->toObject());
}

// As storedSchedule, but for an array. Nothing here turns into an empty plan, which planArrivals
// can fill again.
std::optional<QList<PlannedArrival>> storedPlanned(const UserDefaults& defaults)
{
    const std::optional<QByteArray> data = defaults.data(plannedKey);
    if (!data)
        return std::nullopt;
    const std::optional<QJsonValue> document = json::parse(*data);
    if (!document || !document->isArray())
        return std::nullopt;
    return PlannedArrival::listFromJson(document->toArray());
}

// Hours run from 0 to 23, so 23:59 passes while 24:00 and 9:60 do not.
bool isClockTime(int hour, int minute)
{
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59;
}

} // namespace

SayingModel::SayingModel(std::unique_ptr<SayingStore> store, std::unique_ptr<CollectionStore> collections,
                         UserDefaults& defaults, Date now, Picker picker, QObject* parent)
    : QObject(parent), store_(std::move(store)), collections_(std::move(collections)), defaults_(defaults),
      picker_(std::move(picker))
{
    Q_ASSERT(store_);
    // An empty store stands in for none, so the rest of the class can use collections_ without a
    // null check.
    if (!collections_)
        collections_ = std::make_unique<CollectionStore>(QList<SayingCollection>{}, std::nullopt);

    // Damaged values never stop the model: each falls back on its default and is not written
    // back until the model changes it.
    schedule_ = storedSchedule(defaults_).value_or(Schedule());
    planned_ = storedPlanned(defaults_).value_or(QList<PlannedArrival>{});
    timesChangedAt_ = storedMoment(defaults_, timesChangedAtKey);
    // The id is not looked up here. It may name a saying that is gone or switched off, and
    // current() then gives nothing until ensureCurrent picks another.
    if (const std::optional<QString> text = defaults_.string(currentIDKey))
        currentID_ = uuidFromText(*text);
    hasUnread_ = defaults_.boolean(hasUnreadKey).value_or(false);

    lastDeliveryAt_ = storedMoment(defaults_, lastDeliveryAtKey);
    if (!lastDeliveryAt_) {
        // Only the very first construction sees a first launch: its moment counts as delivered.
        isFirstLaunch_ = true;
        // Set directly and not through setLastDeliveryAt, so no signal fires while the model is
        // being built.
        lastDeliveryAt_ = now;
        defaults_.setDouble(lastDeliveryAtKey, now.secondsSince1970());
    }
    // Tests for the key and not for a readable value, so a moment once written is never replaced.
    // isReviewDue counts from it.
    if (!defaults_.contains(firstOpenedAtKey))
        defaults_.setDouble(firstOpenedAtKey, now.secondsSince1970());

    // What current() and choiceCount() give is read from these lists on demand, not cached, so a
    // change in a list has to be passed on as a possible change of the current saying.
    connect(store_.get(), &SayingStore::sayingsChanged, this, &SayingModel::currentChanged);
    connect(collections_.get(), &CollectionStore::libraryChanged, this, &SayingModel::currentChanged);
    connect(collections_.get(), &CollectionStore::enabledChanged, this, &SayingModel::currentChanged);
    connect(collections_.get(), &CollectionStore::statesChanged, this, &SayingModel::currentChanged);
}

SayingModel::~SayingModel() = default;

SayingModel::Picker SayingModel::randomPicker()
{
    // The lambda captures nothing and makes its random source on each call, so it can be copied
    // and kept without regard to the model's lifetime.
    return [](const QList<Saying>& own, const QList<Saying>& collected, double ownShare,
              const std::optional<QUuid>& excluding) {
        SystemRandomSource random;
        return SayingPicker::pick(own, collected, ownShare, excluding, random);
    };
}

std::optional<Saying> SayingModel::current() const
{
    if (!currentID_)
        return std::nullopt;
    return saying(*currentID_);
}

std::optional<Saying> SayingModel::saying(const QUuid& id) const
{
    // The own list is asked first, so an id found in both places reads as the own saying.
    if (std::optional<Saying> own = store_->saying(id))
        return own;
    return collections_->saying(id);
}

int SayingModel::choiceCount() const
{
    const QList<Saying>& own = store_->sayings();
    // The own list includes resting sayings, so they are left out here. With 5 own sayings, 2 of
    // them resting, and 10 active collection sayings, the count is 13.
    const auto awake = std::count_if(own.begin(), own.end(), [](const Saying& s) { return !s.isResting; });
    return int(awake + collections_->activeSayings().size());
}

void SayingModel::markRead()
{
    setUnread(false);
}

// The private steps that change stored state: each writes its key in the same step.

void SayingModel::setCurrent(const std::optional<QUuid>& id)
{
    // Compared before the member is overwritten. The key is written even for an equal id, but the
    // signals wait for a real change and come after the write, so a listener already reads the new
    // id.
    const bool changed = id != currentID_;
    currentID_ = id;
    if (id)
        defaults_.setString(currentIDKey, uuidText(*id));
    else
        defaults_.remove(currentIDKey);
    if (changed) {
        emit currentIDChanged();
        emit currentChanged();
    }
}

void SayingModel::setUnread(bool unread)
{
    if (unread == hasUnread_)
        return;
    hasUnread_ = unread;
    defaults_.setBool(hasUnreadKey, unread);
    emit hasUnreadChanged();
}

void SayingModel::setPlanned(const QList<PlannedArrival>& planned)
{
    if (planned == planned_)
        return;
    planned_ = planned;
    // One date out of range makes the whole plan unfit to store. The key is then removed, so no
    // older plan comes back after a restart, while the new one still holds in memory. An empty
    // plan counts as encodable and is stored as an empty array.
    const bool encodable =
        std::all_of(planned.begin(), planned.end(), [](const PlannedArrival& a) { return a.date.isInStoredRange(); });
    if (encodable)
        defaults_.setData(plannedKey, json::write(PlannedArrival::listToJson(planned), json::Layout::compact));
    else
        defaults_.remove(plannedKey);
    emit plannedChanged();
}

void SayingModel::keepSchedule(const Schedule& schedule)
{
    const bool changed = !(schedule == schedule_);
    schedule_ = schedule;
    defaults_.setData(scheduleKey, json::write(schedule.toJson(), json::Layout::compact));
    if (changed)
        emit scheduleChanged();
    // Planned arrivals sit on the old schedule's slots, so they go with it. This comes after
    // scheduleChanged, so a listener to that signal still sees the old plan and learns of the
    // empty one from plannedChanged.
    setPlanned({});
}

void SayingModel::setLastDeliveryAt(Date moment)
{
    const bool changed = lastDeliveryAt_ != moment;
    lastDeliveryAt_ = moment;
    defaults_.setDouble(lastDeliveryAtKey, moment.secondsSince1970());
    if (changed)
        emit lastDeliveryAtChanged();
}

void SayingModel::setTimesChangedAt(Date given)
{
    // Held as the defaults give it back: a fraction of a second does not survive the change of
    // epoch exactly, and what is held must be what a restart reads.
    const Date moment = Date::fromSecondsSince1970(given.secondsSince1970());
    const bool changed = timesChangedAt_ != moment;
    timesChangedAt_ = moment;
    defaults_.setDouble(timesChangedAtKey, moment.secondsSince1970());
    if (changed)
        emit timesChangedAtChanged();
}

// The schedule

void SayingModel::updateSchedule(Date now, const std::function<void(Schedule&)>& edit)
{
    // The edit works on a copy, so the result can be compared with the old schedule. An edit that
    // changes nothing leaves the plan and the last delivery alone.
    Schedule edited = schedule_;
    edit(edited);
    if (edited == schedule_)
        return;
    // Both sides get the same date, so only the shared fields can differ. This has to be worked
    // out before keepSchedule overwrites schedule_.
    const bool timesChanged = !(SharedTimes(edited, Date()) == SharedTimes(schedule_, Date()));
    keepSchedule(edited);
    setLastDeliveryAt(now);
    if (onScheduleChange)
        onScheduleChange();
    if (timesChanged) {
        // Stamped before onTimesChange runs, so a callback that asks for sharedTimesData gets the
        // new change time with the new times.
        setTimesChangedAt(changeDate(now, timesChangedAt_));
        if (onTimesChange)
            onTimesChange();
    }
}

std::optional<QByteArray> SayingModel::sharedTimesData() const
{
    // Times never changed here count as changed at distantPast, the same value apply() uses for
    // them.
    const SharedTimes times(schedule_, timesChangedAt_.value_or(Date::distantPast));
    if (!times.changedAt.isInStoredRange())
        return std::nullopt;
    return json::write(times.toJson(), json::Layout::compact);
}

bool SayingModel::timesAreSaved() const
{
    // Both keys matter: new times saved beside an old change time would be judged by that old time
    // after a restart.
    return defaults_.isSaved(scheduleKey) && defaults_.isSaved(timesChangedAtKey);
}

std::optional<SharedTimes> SayingModel::readTimes(const QByteArray& remoteTimes, QString* error)
{
    const auto refuse = [&](const QString& reason) -> std::optional<SharedTimes> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const std::optional<QJsonValue> document = json::parse(remoteTimes);
    if (!document || !document->isObject())
        return refuse(QStringLiteral("The times are not a JSON object."));
    QString problem;
    const std::optional<SharedTimes> received = SharedTimes::fromJson(document->toObject(), &problem);
    if (!received)
        return refuse(problem);
    // Times no clock shows would leave the schedule with no slot at all.
    const bool weekdaysValid =
        std::all_of(received->weekdays.begin(), received->weekdays.end(), [](int day) { return day >= 1 && day <= 7; });
    if (!isClockTime(received->hour, received->minute) || !weekdaysValid)
        return refuse(QStringLiteral("A time or weekday is out of range."));
    return received;
}

bool SayingModel::apply(const QByteArray& remoteTimes, Date now)
{
    QString error;
    const std::optional<SharedTimes> received = readTimes(remoteTimes, &error);
    if (!received) {
        qCWarning(lcCore, "Ignored schedule times from another device: %s", qUtf8Printable(error));
        return false;
    }

    const Date local = timesChangedAt_.value_or(Date::distantPast);
    if (received->changedAt == local) {
        // Changed on two computers in the same second: both settle on the same times, whichever
        // each held, by the values alone.
        std::vector<int> weekdays(received->weekdays.cbegin(), received->weekdays.cend());
        // Sorted because the vectors are compared element by element, and the order of days in the
        // payload must not affect the outcome.
        std::sort(weekdays.begin(), weekdays.end());
        const SharedTimes mine(schedule_, local);
        // Tuples compare from the left: frequency first, then hour, minute and days.
        const auto key = [](Schedule::Frequency frequency, int hour, int minute, const std::vector<int>& days) {
            return std::tuple(int(frequency), hour, minute, days);
        };
        const auto theirs = key(received->frequency, received->hour, received->minute, weekdays);
        const auto ours = key(mine.frequency, mine.hour, mine.minute,
                              std::vector<int>(mine.weekdays.cbegin(), mine.weekdays.cend()));
        // The greater key wins. With equal frequencies, 9:30 from the other device beats 9:15 here
        // and is taken below; the other way round the result is true, so that ours is sent. Equal
        // keys give false, as there is nothing to take or send.
        if (!(theirs > ours))
            return ours > theirs;
    } else if (!(received->changedAt > local)) {
        // The local change is the later one, so nothing is taken and the caller is told to send.
        return local > received->changedAt;
    }
    // Taken over even when the times themselves turn out equal, so that later comparisons start
    // from the newer change time.
    setTimesChangedAt(received->changedAt);

    // Starts from the local schedule, so settings that are not shared, such as the arrival kind,
    // stay as they are on this computer.
    Schedule merged = schedule_;
    merged.frequency = received->frequency;
    merged.hour = received->hour;
    merged.minute = received->minute;
    merged.weekdays = QSet<int>(received->weekdays.begin(), received->weekdays.end());
    if (merged == schedule_)
        return false;
    keepSchedule(merged);
    // A set-time slot of the new times that has already passed is not delivered late.
    if (merged.arrival == Schedule::Arrival::setTimes)
        setLastDeliveryAt(now);
    if (onScheduleChange)
        onScheduleChange();
    return false;
}

// Review bookkeeping

bool SayingModel::isReviewDue(Date now, const Calendar& calendar) const
{
    const Date firstOpenedAt = Date::fromSecondsSince1970(defaults_.number(firstOpenedAtKey).value_or(0));
    std::optional<Date> lastAskedAt;
    if (const std::optional<double> asked = defaults_.number(reviewAskedAtKey))
        lastAskedAt = Date::fromSecondsSince1970(*asked);
    // The count takes in every own saying, resting ones too, but no collection sayings.
    return ReviewPrompt::isDue(firstOpenedAt, lastAskedAt, store_->sayings().size(), now, calendar);
}

void SayingModel::reviewAsked(Date now)
{
    defaults_.setDouble(reviewAskedAtKey, now.secondsSince1970());
}

// The widget snapshot

WidgetSnapshot SayingModel::widgetSnapshot() const
{
    WidgetSnapshot snapshot;
    if (const std::optional<Saying> saying = current())
        snapshot.current = WidgetSnapshot::Line{saying->text, saying->credit};
    for (const PlannedArrival& arrival : planned_) {
        // An arrival whose saying can no longer be found is left out, so the snapshot may hold
        // fewer lines than the plan has arrivals.
        if (const std::optional<Saying> saying = this->saying(arrival.sayingID))
            snapshot.upcoming.append({arrival.date, WidgetSnapshot::Line{saying->text, saying->credit}});
    }
    snapshot.isDaily = schedule_.isDaily();
    return snapshot;
}

} // namespace quillet
