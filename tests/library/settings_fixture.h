#pragma once

// A settings pane over a model whose defaults live in a file, a fixed clock, a private autostart
// folder, and notification answers the test sets.

#include "core/clock.h"
#include "core/saying_model.h"
#include "library/settings_view.h"
#include "platform/file_user_defaults.h"
#include "support/moments.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quillet::testing {

class SettingsFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    QByteArray savedZone = qgetenv("TZ");
    Date now = utc(2027, 1, 13, 9, 0); // a Wednesday
    clock::Override clockOverride{[this] { return now; }};
    std::unique_ptr<FileUserDefaults> defaults;
    std::unique_ptr<SayingModel> model;
    int scheduleChanges = 0;

    // What the application answers for the permission, and how often it was asked.
    NotificationPermission answer = NotificationPermission::allowed;
    NotificationPermission answerAfterRequest = NotificationPermission::allowed;
    int reads = 0;
    int requests = 0;
    int aboutShown = 0;

    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
        qputenv("TZ", "Europe/Berlin");
        makeModel();
    }

    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", savedConfig);
        if (savedZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", savedZone);
    }

    void makeModel()
    {
        model.reset();
        defaults = std::make_unique<FileUserDefaults>(defaultsPath());
        model = std::make_unique<SayingModel>(std::make_unique<SayingStore>(dir.filePath("sayings.json")), nullptr,
                                              *defaults, now, SayingModel::randomPicker());
        model->onScheduleChange = [this] { ++scheduleChanges; };
    }

    QString defaultsPath() const { return dir.filePath("defaults.json"); }

    QByteArray defaultsBytes() const
    {
        QFile file(defaultsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The schedule as stored under "schedule".
    QJsonObject storedSchedule() const
    {
        const FileUserDefaults reread(defaultsPath());
        return QJsonDocument::fromJson(reread.data("schedule").value_or(QByteArray())).object();
    }

    std::optional<double> storedLastDelivery() const
    {
        return FileUserDefaults(defaultsPath()).number("lastDeliveryAt");
    }

    // Answers come later, as the notifier's do.
    SettingsActions actions()
    {
        SettingsActions actions;
        actions.notificationPermission = [this](std::function<void(NotificationPermission)> done) {
            ++reads;
            QMetaObject::invokeMethod(
                qApp, [this, done = std::move(done)] { done(answer); }, Qt::QueuedConnection);
        };
        actions.requestNotifications = [this](std::function<void(NotificationPermission)> done) {
            ++requests;
            QMetaObject::invokeMethod(
                qApp,
                [this, done = std::move(done)] {
                    answer = answerAfterRequest;
                    done(answer);
                },
                Qt::QueuedConnection);
        };
        actions.showAbout = [this] { ++aboutShown; };
        return actions;
    }

    std::unique_ptr<SettingsView> makePane(CloudSync* sync = nullptr)
    {
        auto pane = std::make_unique<SettingsView>(*model, actions(), sync);
        pane->resize(600, 1100);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        // The program becoming active reads the permission too: let that happen here.
        EXPECT_TRUE(QTest::qWaitForWindowActive(pane.get()));
        settle();
        return pane;
    }

    // Lets queued answers arrive.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    template <typename T = QAbstractButton>
    static T* control(const QWidget& pane, const char* name)
    {
        T* found = pane.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static void click(const QWidget& pane, const char* name)
    {
        QAbstractButton* button = control(pane, name);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isVisible()) << name;
        // Near the leading edge: a radio button takes clicks only on its indicator and title.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(std::min(10, button->width() / 2), button->height() / 2));
    }
};

} // namespace quillet::testing
