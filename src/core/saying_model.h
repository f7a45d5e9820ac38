#pragma once

#include "calendar.h"
#include "collection_store.h"
#include "date.h"
#include "planned_arrival.h"
#include "saying.h"
#include "saying_store.h"
#include "schedule.h"
#include "share_inbox.h"
#include "shared_times.h"
#include "shared_collection.h"
#include "user_defaults.h"
#include "widget_snapshot.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillet {

// The coordinator over the user's own sayings, the collections and the delivery schedule: which
// saying is current and whether it is unread, when the last one was delivered, the arrivals
// planned ahead, and when the shared schedule times last changed. All of it lives in the user
// defaults and is read back when the model is built:
//
//   schedule        data: compact JSON of the schedule
//   planned         data: compact JSON array of planned arrivals (dates as seconds since 2001)
//   currentID       string: the current saying's upper-case UUID (removed when none)
//   hasUnread       bool
//   lastDeliveryAt  double: seconds since 1970
//   timesChangedAt  double: seconds since 1970
//   firstOpenedAt   double: seconds since 1970, written once
//   reviewAskedAt   double: seconds since 1970
//
// Each observed value has a ...Changed signal that fires only when the value changed. Main
// thread only.
class SayingModel : public QObject {
    Q_OBJECT

public:
    // Chooses the next saying from the own list (resting ones included), the active collection
    // sayings, the own share of the mix and an id to avoid.
    using Picker = std::function<std::optional<Saying>(const QList<Saying>& own, const QList<Saying>& collected,
                                                       double ownShare, const std::optional<QUuid>& excluding)>;

    // One arrival planned ahead, with its saying as found when planning.
    struct PlannedSaying {
        Date date;
        Saying saying;

        friend bool operator==(const PlannedSaying&, const PlannedSaying&) = default;
    };

    // Takes over both stores; without a collection store, an empty one with no file is made.
    // A first construction over the defaults (no last delivery stored) is the first launch: the
    // last delivery counts as `now`. Picks nothing and checks nothing against the stores.
    SayingModel(std::unique_ptr<SayingStore> store, std::unique_ptr<CollectionStore> collections,
                UserDefaults& defaults, Date now, Picker picker, QObject* parent = nullptr);
    ~SayingModel() override;

    // The weighted picker drawing from the system's secure random source.
    static Picker randomPicker();

    SayingStore& store() const { return *store_; }
    CollectionStore& collections() const { return *collections_; }
    UserDefaults& defaults() const { return defaults_; }

    const Schedule& schedule() const { return schedule_; }
    std::optional<QUuid> currentID() const { return currentID_; }
    bool hasUnread() const { return hasUnread_; }
    std::optional<Date> lastDeliveryAt() const { return lastDeliveryAt_; }
    bool isFirstLaunch() const { return isFirstLaunch_; }
    const QList<PlannedArrival>& planned() const { return planned_; }
    std::optional<Date> timesChangedAt() const { return timesChangedAt_; }

    // Called after a local edit changed the shared schedule times (the cloud sync sends them).
    std::function<void()> onTimesChange;
    // Called after any schedule change, local or received (the delivery tick runs again).
    std::function<void()> onScheduleChange;

    // The current saying: an own one, else an active collection saying (a saying of a switched
    // off collection, or a hidden one, reads as none while currentID still holds its id).
    std::optional<Saying> current() const;
    // The same lookup for any id.
    std::optional<Saying> saying(const QUuid& id) const;
    // Awake own sayings plus active collection sayings.
    int choiceCount() const;

    void markRead();
    // The only way to change the schedule. An edit that changes something stores it, drops the
    // planned arrivals, counts the last delivery as `now` (a slot already passed is not
    // delivered by the next tick) and calls onScheduleChange; when it changed the shared
    // times it also stamps timesChangedAt and calls onTimesChange.
    void updateSchedule(Date now, const std::function<void(Schedule&)>& edit);
    // The shared schedule times of this computer as a payload for other devices.
    std::optional<QByteArray> sharedTimesData() const;
    // Whether the defaults' store holds the shared schedule times as they are now: false after
    // a failed write of the schedule or of its change time, until a later one succeeds.
    bool timesAreSaved() const;
    // Merges schedule times from another device; the later change wins. True when this
    // computer's times are newer and should be sent. Times that do not decode, or hold an hour,
    // minute or weekday out of range, are refused (false, nothing changes). Calls no
    // onTimesChange.
    bool apply(const QByteArray& remoteTimes, Date now);
    // The times apply() would take from the payload, or nothing (with the reason).
    static std::optional<SharedTimes> readTimes(const QByteArray& remoteTimes, QString* error = nullptr);
    bool isReviewDue(Date now, const Calendar& calendar) const;
    void reviewAsked(Date now);

    // Showing and delivering.
    // Shows a freshly picked saying when nothing is current or the current one rests.
    void ensureCurrent(Date now);
    // Shows another saying than the current one; the unread flag stays.
    void showAnother(Date now);
    // On each tick: when the rhythm owes a saying, stamps the delivery, shows a new saying,
    // sets it unread and returns it. With nothing to pick the delivery still counts.
    std::optional<Saying> deliverIfDue(Date now, bool isAway, bool arrived, const Calendar& calendar);
    // When the tick should look again on its own; none for every return or no chosen weekday.
    std::optional<Date> nextArrival(Date after, const Calendar& calendar) const;
    Schedule::Upcoming upcoming(Date after, const Calendar& calendar) const;
    // Plans up to `count` future set-time arrivals, keeping the still valid ones.
    QList<PlannedSaying> planArrivals(int count, Date now, const Calendar& calendar);
    // Delivers the latest planned arrival that has come, else decides as deliverIfDue.
    std::optional<Saying> deliverPlanned(Date now, const Calendar& calendar);

    // What the widgets show now. It can read differently after currentChanged, plannedChanged
    // or scheduleChanged.
    WidgetSnapshot widgetSnapshot() const;

    // Editing. The operations that can leave nothing showable current, or give an empty
    // library its first saying, end with ensureCurrent(now).
    std::optional<Saying> add(const SayingDraft& draft, Date now);
    std::optional<Saying> add(const QString& text, const QString& credit, int rating, Date now);
    // Adds the drafts whose words are not in the list yet; gives how many were added.
    int importSayings(const QList<SayingDraft>& drafts, Date now);
    // Rewrites an own saying's editable fields; the current saying stays as it is.
    void edit(const QUuid& id, const SayingDraft& draft, Date now);
    void remove(const QUuid& id, Date now);
    void setResting(bool resting, const QUuid& id, Date now);
    // A collection saying's rating goes to the collection store, an own one's to the own list.
    void setRating(int rating, const QUuid& id);
    void nudgeRating(const QUuid& id, int by);
    // Copies an active collection saying into the own list and hides the original; when it was
    // current the copy becomes current. None when there is no such saying or nothing was added.
    std::optional<Saying> keep(const QUuid& id, Date now);
    void neverShow(const QUuid& id, Date now);
    // Folds own sayings with the same words into one (SayingStore::foldDuplicates) and gives the
    // removed ids. When the current saying goes, the saying it was folded into becomes current,
    // not counted as shown; then ensureCurrent(now). A saying that `going` names is never the
    // one kept.
    QList<QUuid> foldDuplicates(Date now, const std::function<bool(const QUuid&)>& going = {});
    void setCollection(const QString& id, bool enabled, Date now);
    bool addCollection(const SharedCollection& collection, Date now);
    void removeCollection(const QString& id, Date now);
    // How often collection sayings come; the current saying stays as it is.
    void setMix(CollectionMix mix, Date now);
    // Lets every kept or never-again collection saying be picked again; the current saying stays.
    void restoreHidden(Date now);

    // Turns shared items into own sayings (repeats of the list or of each other left out) and
    // gives how many were added.
    int takeIn(const QList<ShareInbox::Item>& items, Date now);
    // Drains the inbox into the own list; its files go only once the list is saved.
    int takeIn(const ShareInbox& inbox, Date now);

signals:
    void scheduleChanged();
    void currentIDChanged();
    void hasUnreadChanged();
    void lastDeliveryAtChanged();
    void plannedChanged();
    void timesChangedAtChanged();
    // What current(), saying(id), choiceCount() and the widget snapshot's lines read may have
    // changed: the current id changed, or a list of own or collection sayings changed.
    void currentChanged();

private:
    std::optional<Saying> pick(const std::optional<QUuid>& excluding) const;
    void show(const std::optional<Saying>& saying, Date at);

    void setCurrent(const std::optional<QUuid>& id);
    void setUnread(bool unread);
    void setPlanned(const QList<PlannedArrival>& planned);
    void keepSchedule(const Schedule& schedule);
    void setLastDeliveryAt(Date moment);
    void setTimesChangedAt(Date moment);

    std::unique_ptr<SayingStore> store_;
    std::unique_ptr<CollectionStore> collections_;
    UserDefaults& defaults_;
    Picker picker_;

    Schedule schedule_;
    std::optional<QUuid> currentID_;
    bool hasUnread_ = false;
    std::optional<Date> lastDeliveryAt_;
    bool isFirstLaunch_ = false;
    QList<PlannedArrival> planned_;
    std::optional<Date> timesChangedAt_;
};

} // namespace quillet
