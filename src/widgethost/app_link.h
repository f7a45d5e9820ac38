#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace quillet {

// The host's ties to the application over the session bus: the reload signal the application
// sends after each new widget snapshot, accepted only from the program that owns Quillet's bus
// name, and the call that opens Quillet's popover when a widget is clicked.
class AppLink : public QObject {
    Q_OBJECT
public:
    static constexpr QLatin1StringView reloadPath{"/studio/velmora/quillet/widgets"};
    static constexpr QLatin1StringView reloadInterface{"studio.velmora.quillet.Widgets"};
    static constexpr QLatin1StringView reloadSignal{"ReloadAllTimelines"};

    // program: what to start when Quillet does not run; empty to start nothing. profile: the
    // profile of the Quillet to follow, empty for the default one.
    explicit AppLink(QDBusConnection bus, QString program = QString(), QString profile = QString(),
                     QObject* parent = nullptr);

    bool isListening() const { return listening_; }

    // Asks the running Quillet to show today's saying in its popover, without waiting for the
    // answer; when no Quillet runs, starts the program to do so.
    void openToday();

signals:
    void reloadRequested();

private slots:
    void reloadAllTimelines();

private:
    QDBusConnection bus_;
    QString program_;
    QString profile_;
    QString service_;
    bool listening_ = false;
};

} // namespace quillet
