/*
 * Runs the application from launch on: it builds the services, wires them to each other and keeps
 * sayings arriving on time. The heart is tick(), which delivers what is due and sets the timer for
 * the next arrival; the timer, a change of presence and a change of schedule all lead back to it.
 * Sync follows two inputs, the saved account and the on/off switch, and has an engine only while
 * both are there. Files and text from outside end in the library window or the add form. The
 * popover can't be shown until applicationDidFinishLaunching() has created the tray icon.
 */
#include "app_delegate.h"

#include "platform/app_bus.h"
#include "platform/beep.h"
#include "platform/hot_key.h"
#include "core/logging.h"
#include "app/notifier.h"
#include "app/popover.h"
#include "app/presence.h"
#include "app/unopened_files.h"
#include "ui/focus_ring_style.h"
#include "ui/styles.h"
#include "app/widget_note.h"
#include "app/window_manager.h"
#include "core/calendar.h"
#include "core/clock.h"
#include "core/saying_import.h"
#include "core/saying_model.h"
#include "core/shared_collection.h"
#include "core/safe_file.h"
#include "core/text_classes.h"
#include "core/user_defaults.h"
#include "library/collection_offer.h"
#include "library/window_router.h"
#include "platform/realtime_timer.h"
#include "library/sync_account_store.h"
#include "platform/keychain_secret_store.h"
#include "sync/cloud_sync.h"
#include "sync/webdav_sync_engine.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cmath>

namespace quillet {

namespace {

// How long launch actions wait, so that the tray and the desktop have settled.
constexpr int launchActionDelayMs = 700;
// The add form is shown before the handed-over text is put into it.
constexpr int servicesHandOverDelayMs = 200;

} // namespace

// Defined here and not in the header because the header only forward-declares the types the
// unique_ptrs hold, and destroying those needs the complete types.
AppDelegate::Services::Services() = default;
AppDelegate::Services::Services(Services&&) noexcept = default;
AppDelegate::Services::~Services() = default;

AppDelegate::AppDelegate(UserDefaults& standard, Services services, QObject* parent)
    : QObject(parent), standard_(standard)
{
    windowRouter_ = std::make_unique<WindowRouter>(standard_);
    notifier_ = services.notifier ? std::move(services.notifier) : std::make_unique<Notifier>();
    presence_ = services.presence ? std::move(services.presence) : std::make_unique<Presence>();
    // Only the maker is kept for now; the shortcut itself is made in registerHotKey(), during
    // launch.
    makeHotKey_ = services.hotKey ? std::move(services.hotKey) : &HotKey::forAddShortcut;
    windows_ = std::make_unique<WindowManager>(standard_);
    popover_ = std::make_unique<Popover>();
    timer_ = std::make_unique<RealtimeTimer>();
    // The home comes before sync and the account store, which are built from its model, folder and
    // defaults. model_ is a plain pointer into it, and home_ is declared first among these members
    // so that it is destroyed after them.
    home_ = AppModel::make(standard_);
    model_ = home_.model.get();
    sync_ = std::make_unique<CloudSync>(*model_, home_.folder, *home_.defaults);
    secrets_ = services.secrets ? std::move(services.secrets)
                                : std::make_unique<KeychainSecretStore>(QString(SyncServer::secretService));
    syncAccounts_ = std::make_unique<SyncAccountStore>(*home_.defaults, *secrets_);
    connect(timer_.get(), &RealtimeTimer::timeout, this, [this] { tick(false); });
}

AppDelegate::~AppDelegate()
{
    // The QPointer is null if the message window has already gone, and deleting null does nothing.
    delete unopenedWindow_.data();
}

void AppDelegate::setUpSync()
{
    connect(syncAccounts_.get(), &SyncAccountStore::accountSaved, this,
            [this](const WebDavAccount& account) { syncAccountChanged(account); });
    // Switching off detaches the engine itself; switching on is ours to answer.
    connect(sync_.get(), &CloudSync::isOnChanged, this, [this] { attachSyncEngine(); });
    // The account may be delivered after the delegate is gone, so the callback checks a guarded
    // pointer before using it.
    const QPointer<AppDelegate> self(this);
    syncAccounts_->load([self](std::optional<WebDavAccount> account) {
        if (self)
            self->syncAccountChanged(account);
    });
}

void AppDelegate::syncAccountChanged(const std::optional<WebDavAccount>& account)
{
    // A new account replaces the engine of the old one.
    syncAccount_ = account;
    // The old engine has to go first: attachSyncEngine() does nothing while one is attached, so
    // the former account would stay in use. With no account, the detach stands and nothing is
    // attached.
    if (sync_->engine())
        sync_->detach();
    sync_->setHasAccount(account.has_value());
    attachSyncEngine();
}

void AppDelegate::attachSyncEngine()
{
    // Callers need not check anything themselves: a missing account, sync switched off or an
    // engine already in place each make this a no-op, so it can be called after any change.
    if (!syncAccount_ || !sync_->isOn() || sync_->engine())
        return;
    sync_->attach(std::make_unique<WebDavSyncEngine>(*syncAccount_, sync_->engineState()));
}

void AppDelegate::applicationDidFinishLaunching()
{
    if (launched_)
        return;
    launched_ = true;

    const std::optional<QString> appearance = standard_.string(QStringLiteral("appearance"));
    // Any other value, or none, leaves the desktop's own style and palette in place.
    const bool chosen = appearance == QLatin1String("light") || appearance == QLatin1String("dark");
    // Every window's push buttons, fields, drop-down lists and lists show the keyboard focus as the
    // ring our own controls draw.
    QApplication::setStyle(new FocusRingStyle(chosen ? QStyleFactory::create(QStringLiteral("Fusion")) : nullptr));
    // Comes after setStyle because the light palette is taken from the style just installed.
    if (chosen) {
        QApplication::setPalette(*appearance == QLatin1String("dark") ? Styles::darkPalette()
                                                                      : QApplication::style()->standardPalette());
    }

    createStatusItem();
    setUpPopover();
    setUpNotifications();
    // Switched off, the list stays here whatever the server.
    sync_->setStatus(sync_->isOn() ? CloudSync::Status::notAvailable() : CloudSync::Status::off());
    // Comes after the starting status is set, since loading the account may attach an engine and
    // that status must not overwrite what follows from it.
    setUpSync();
    registerHotKey();

    QPointer<AppDelegate> self(this);
    presence_->onChange = [self](bool arrived) {
        if (self)
            self->tick(arrived);
    };
    // A changed schedule moves the next arrival, so the timer set for the old one has to be
    // replaced; tick() does that.
    model_->onScheduleChange = [self] {
        if (self)
            self->tick(false);
    };
    model_->ensureCurrent(clock::now());
    WidgetNote::keepFresh(*model_, standard_);
    trackIcon();
    // Launch counts as an arrival of the user, and this first call also starts the timer.
    tick(true);
    openForArguments();
    welcomeIfNew();
}

double AppDelegate::delay(double secondsUntilArrival)
{
    // NaN needs its own branch: every comparison with it is false, so std::max would hand it back
    // as the result. Otherwise 10 seconds gives 10.5, while 0.2 gives 0.7 and is raised to 1, as
    // is an arrival already past.
    if (std::isnan(secondsUntilArrival))
        return 1.0;
    return std::max(secondsUntilArrival + 0.5, 1.0);
}

void AppDelegate::tick(bool arrived)
{
    // Only an arrival fetches from the server; ticks from the timer or a schedule change do not.
    if (arrived && sync_->engine())
        sync_->fetchNow();

    const bool isAway = presence_->isLocked() || presence_->isScreenAsleep();
    const Calendar calendar = Calendar::current();
    if (const std::optional<Saying> delivered = model_->deliverIfDue(clock::now(), isAway, arrived, calendar)) {
        // With today's view open the saying is seen as it arrives, so it is marked read and no
        // notification is posted. Otherwise one is posted only if the schedule asks for
        // notifications.
        if (popover_->isShown() && router_.route() == PopoverRouter::Route::today) {
            model_->markRead();
            notifier_->removeAllDelivered();
        } else if (model_->schedule().delivery == Schedule::Delivery::notification) {
            notifier_->post(*delivered, model_->schedule().isDaily());
        }
    }

    // Ticks come from several sources, so an earlier wake-up may still be pending. It is cancelled
    // even when no arrival follows, or it would fire for a schedule that no longer holds.
    timer_->cancel();
    // The time is read again after the delivery, so the next arrival is counted from now: one 90
    // seconds away sets the timer to 90.5 seconds from this moment.
    const Date now = clock::now();
    const std::optional<Date> next = model_->nextArrival(now, Calendar::current());
    if (!next)
        return;
    timer_->start(now.adding(delay(next->since(now))));
}

void AppDelegate::setUpNotifications()
{
    QPointer<AppDelegate> self(this);
    notifier_->onOpen = [self] {
        if (self)
            self->showPopover(PopoverRouter::Route::today);
    };
    notifier_->onNudge = [self](const QUuid& id, int step) {
        if (!self)
            return;
        // The rating goes to the saying named by the notification, which need not be the current
        // one.
        self->model_->nudgeRating(id, step);
        self->model_->markRead();
        self->notifier_->removeAllDelivered();
    };
    // Started only once both handlers are in place.
    notifier_->start();
    if (model_->schedule().delivery == Schedule::Delivery::notification) {
        // Asked on the next turn of the event loop, so launch is not held up; the answer is not
        // used here.
        QTimer::singleShot(0, this, [this] { notifier_->requestPermission([](bool) {}); });
    }
}

void AppDelegate::registerHotKey()
{
    QPointer<AppDelegate> self(this);
    hotKey_ = makeHotKey_(tr("Add a saying to Quillet"), [self] {
        if (self)
            self->showPopover(PopoverRouter::Route::add);
    });
    // The desktop portal answers later; the hints name the shortcut once its keys are known.
    connect(hotKey_.get(), &HotKey::settled, this, &AppDelegate::hotKeySettled);
    // A shortcut that settled while being made may have signalled before the connection existed,
    // so its result is taken up directly.
    if (hotKey_->state() != HotKey::State::pending)
        hotKeySettled();
}

void AppDelegate::hotKeySettled()
{
    // The router passes the text on to the add form's hint, which shows or hides itself
    // accordingly.
    router_.setAddShortcutText(hotKey_->text());
    if (hotKey_->state() == HotKey::State::failed) {
        qCCritical(lcApp, "%s", qUtf8Printable(hotKey_->reason()));
        if (!hotKey_->cause().isEmpty())
            qCCritical(lcApp, "%s", qUtf8Printable(hotKey_->cause()));
    } else if (!hotKey_->reason().isEmpty())
        qCWarning(lcApp, "%s", qUtf8Printable(hotKey_->reason()));
}

void AppDelegate::openForArguments()
{
    const std::optional<QString> open = standard_.string(QStringLiteral("open"));
    if (!open)
        return;
    QTimer::singleShot(launchActionDelayMs, this, [this, value = *open] { actOn(value); });
}

void AppDelegate::welcomeIfNew()
{
    if (!model_->isFirstLaunch())
        return;
    // A launch that asks for something particular through one of these keys gets no welcome.
    for (const char* key : {"open", "snapshot", "demo"}) {
        if (standard_.string(QString::fromLatin1(key)))
            return;
    }
    // A popover already open, or text handed over at launch that is to fill the add form, is
    // left as it is.
    QTimer::singleShot(launchActionDelayMs, this, [this] {
        // Checked when the timer fires, not when it is set. The hand-over timer has the same
        // delay, and either order works: if this one runs first the flag is still set, and if it
        // runs second the popover is already open.
        if (!popover_->isShown() && !addingAtLaunch_)
            showPopover(PopoverRouter::Route::today);
    });
}

void AppDelegate::actOn(const QString& open)
{
    // A value that matches none of these names does nothing.
    if (open == QLatin1String("library")) {
        showLibrary();
    } else if (open == QLatin1String("settings")) {
        showSettings();
    } else if (open == QLatin1String("collections")) {
        showCollections();
    } else if (open == QLatin1String("about")) {
        showAbout();
    } else if (open == QLatin1String("add")) {
        showPopover(PopoverRouter::Route::add);
    } else if (open == QLatin1String("today")) {
        showPopover(PopoverRouter::Route::today);
    } else if (open == QLatin1String("notification")) {
        // Posts the current saying again without delivering a new one; with no current saying
        // nothing is posted.
        if (const std::optional<Saying> current = model_->current())
            notifier_->post(*current, model_->schedule().isDaily());
    }
}

void AppDelegate::open(const QStringList& paths, const QString& open)
{
    // The first file that reads as a shared collection is offered in the library window.
    using Reason = UnopenedFiles::Reason;
    UnopenedFiles unopened;
    bool offered = false;
    for (const QString& path : paths) {
        const SafeFile::ReadResult file = SafeFile::read(path);
        if (!file.ok()) {
            qCWarning(lcApp, "The file %s was not opened: %s", qUtf8Printable(path), qUtf8Printable(file.error));
            switch (file.status) {
            case SafeFile::ReadResult::Status::missing:
                unopened.add(path, Reason::missing);
                break;
            case SafeFile::ReadResult::Status::notRegularFile:
                unopened.add(path, Reason::notAFile);
                break;
            case SafeFile::ReadResult::Status::tooLarge:
                unopened.add(path, Reason::tooLarge);
                break;
            case SafeFile::ReadResult::Status::ok:
            case SafeFile::ReadResult::Status::failed:
                unopened.add(path, Reason::unreadable);
                break;
            }
            continue;
        }
        // Filled in by fromData when it refuses the data, and read below to tell an oversized
        // collection from a file of another kind.
        SharedCollection::Refusal refusal = SharedCollection::Refusal::notACollection;
        if (std::optional<SharedCollection> collection = SharedCollection::fromData(file.bytes, &refusal)) {
            // The offer and the section are set before the window is shown, so that it comes up on
            // the waiting collection.
            CollectionOffer::shared().setWaiting(*collection);
            windowRouter_->setSection(WindowRouter::Section::collections);
            showWindow();
            offered = true;
            // The first good file ends the search. If the second of three is a collection, the
            // first one's failure is only logged and the third is never read.
            break;
        }
        if (refusal == SharedCollection::Refusal::tooManySayings) {
            qCWarning(lcApp, "The file %s was not opened: it holds more than %lld sayings.", qUtf8Printable(path),
                      qlonglong(SharedCollection::limit));
            unopened.add(path, Reason::tooManySayings);
        } else {
            qCWarning(lcApp, "The file %s was not opened: it is not a Quillet collection.", qUtf8Printable(path));
            unopened.add(path, Reason::notACollection);
        }
    }
    // The user asked for these files; none of them could be opened: say which and why.
    if (!paths.isEmpty() && !offered) {
        beep();
        // Only one such message stays up: a later failed request replaces the earlier window.
        if (unopenedWindow_)
            unopenedWindow_->close();
        unopenedWindow_ = unopened.makeWindow();
        popover_->hide();
        unopenedWindow_->show();
        unopenedWindow_->raise();
        unopenedWindow_->activateWindow();
    }
    // Acted on whatever became of the files, so a request can carry both paths and a view to open.
    actOn(open);
}

void AppDelegate::addAtLaunch(const QString& text)
{
    // Holds back the welcome until the text has been handed over.
    addingAtLaunch_ = true;
    QTimer::singleShot(launchActionDelayMs, this, [this, text] {
        addingAtLaunch_ = false;
        addToQuillet(text);
    });
}

void AppDelegate::addToQuillet(const QString& text)
{
    const QString trimmed = text::trimmed(text);
    if (trimmed.isEmpty())
        return;
    const QList<SayingDraft> drafts = SayingImport::drafts(trimmed);
    SayingDraft draft;
    // Text that reads as exactly one saying keeps the parts the import found. With none or
    // several, say three, the whole trimmed text becomes the text of a single draft, so nothing is
    // lost or split up.
    if (drafts.size() == 1) {
        draft = drafts.front();
    } else {
        draft.text = trimmed;
    }
    // Sets the route to the add form at once, which is what the delayed check below relies on.
    showPopover(PopoverRouter::Route::add);
    // Only into the form it opened: a form left in the meantime must not come back holding it.
    QTimer::singleShot(servicesHandOverDelayMs, this, [this, draft] {
        if (router_.route() == PopoverRouter::Route::add)
            router_.setDraft(draft);
    });
}

} // namespace quillet
