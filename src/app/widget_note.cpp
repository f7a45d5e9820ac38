#include "widget_note.h"

#include "core/logging.h"
#include "core/saying_model.h"
#include "core/user_defaults.h"
#include "core/widget_snapshot.h"
#include "platform/shared_folder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QPointer>
#include <QTimer>

namespace quillet::WidgetNote {

namespace {

// Re-runs keepFresh once per burst of changes, on the next turn of the event loop.
class Watcher : public QObject {
public:
    Watcher(SayingModel& model, const UserDefaults& standard) : QObject(&model), model_(model), standard_(standard)
    {
        for (auto signal : {&SayingModel::currentChanged, &SayingModel::scheduleChanged, &SayingModel::plannedChanged})
            connect(&model_, signal, this, &Watcher::changed);
    }

    void changed()
    {
        if (pending_)
            return;
        pending_ = true;
        QTimer::singleShot(0, this, [this] {
            pending_ = false;
            run();
        });
    }

    // False when the writer stopped for the rest of the run.
    bool run()
    {
        // A named profile keeps a snapshot of its own, so the default one stays as it was.
        const std::optional<QString> profile = standard_.string(QStringLiteral("profile"));
        const QString fileName = WidgetSnapshot::fileNameFor(profile.value_or(QString()));
        if ((profile && profile->isEmpty()) || fileName.isEmpty() || standard_.string(QStringLiteral("demo"))) {
            deleteLater();
            return false;
        }
        const std::optional<QString> folder = SharedFolder::url();
        if (!folder) {
            deleteLater();
            return false;
        }
        // Perhaps only for now (a full disk, a stray file): keep watching and try again.
        if (!SharedFolder::create(*folder)) {
            qCWarning(lcApp, "The widget folder %s could not be made private to you; the widgets are not updated.",
                      qUtf8Printable(*folder));
            return true;
        }
        if (model_.widgetSnapshot().write(QDir(*folder).filePath(fileName)))
            requestReload();
        return true;
    }

private:
    SayingModel& model_;
    const UserDefaults& standard_;
    bool pending_ = false;
};

} // namespace

void keepFresh(SayingModel& model, const UserDefaults& standard)
{
    auto* watcher = new Watcher(model, standard);
    watcher->run();
}

void requestReload()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.send(QDBusMessage::createSignal(QStringLiteral("/studio/velmora/quillet/widgets"),
                                        QStringLiteral("studio.velmora.quillet.Widgets"),
                                        QStringLiteral("ReloadAllTimelines")));
}

} // namespace quillet::WidgetNote
