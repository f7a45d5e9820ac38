#pragma once

// A running application over private folders, fake notifications and scripted presence, for
// the tests of the application delegate, its tray icon and its windows.

#include "app/app_delegate.h"
#include "app/notifier.h"
#include "app/presence.h"
#include "core/clock.h"
#include "core/saying_model.h"
#include "core/user_defaults.h"
#include "support/fake_notification_center.h"
#include "support/memory_secret_store.h"
#include "platform/presence_events.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace quillet::testing {

struct Running {
    QTemporaryDir home;
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    MemoryUserDefaults standard;
    FakeNotificationCenter* center = nullptr;
    PresenceEvents* events = nullptr;
    MemorySecretStore* secrets = nullptr;
    std::unique_ptr<AppDelegate> delegate;

    // `hotKey` makes the add shortcut in place of the session's own.
    explicit Running(const QHash<QString, UserDefaults::Value>& launchKeys = {}, bool launch = true,
                     decltype(AppDelegate::Services::hotKey) hotKey = {})
    {
        // Window events an earlier test's windows left behind (the application turning inactive
        // closes popups) are handled before this application starts.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        for (auto it = launchKeys.begin(); it != launchKeys.end(); ++it)
            standard.setValue(it.key(), it.value());
        auto fakeCenter = std::make_unique<FakeNotificationCenter>();
        center = fakeCenter.get();
        auto fakeEvents = std::make_unique<PresenceEvents>();
        events = fakeEvents.get();
        AppDelegate::Services services;
        services.notifier = std::make_unique<Notifier>(std::move(fakeCenter));
        services.presence = std::make_unique<Presence>(std::move(fakeEvents));
        services.hotKey = std::move(hotKey);
        auto keyring = std::make_unique<MemorySecretStore>();
        secrets = keyring.get();
        services.secrets = std::move(keyring);
        delegate = std::make_unique<AppDelegate>(standard, std::move(services));
        if (launch)
            delegate->applicationDidFinishLaunching();
    }
    ~Running()
    {
        delegate.reset();
        qputenv("XDG_DATA_HOME", savedData);
    }

    SayingModel& model() { return delegate->model(); }

    void addSaying(const QString& text)
    {
        SayingDraft draft;
        draft.text = text;
        model().add(draft, clock::now());
    }

    // Delivers a saying now, as the user comes back (every return, no gap left), and returns
    // whether one came.
    bool deliver()
    {
        model().updateSchedule(clock::now().adding(-7200), [](Schedule& s) {
            s.arrival = Schedule::Arrival::everyReturn;
            s.weekdays = {1, 2, 3, 4, 5, 6, 7};
            s.waitUntilAtMac = false;
        });
        const qsizetype posted = center->added.size();
        delegate->tick(true);
        return model().hasUnread() || center->added.size() > posted;
    }
};

} // namespace quillet::testing
