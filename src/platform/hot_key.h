#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace quillet {

// A keyboard shortcut that works from any program; a press runs its action on the main thread.
// Two kinds stand behind this interface: a grab on the X server (`X11HotKey`), and a shortcut the
// desktop binds for us through its portal (`PortalHotKey`), for Wayland sessions, where an X grab
// sees no keys. Registration may settle later than construction (the desktop may ask the user);
// `settled` says when. Main thread only.
class HotKey : public QObject {
    Q_OBJECT
public:
    // The add shortcut, the one text under which the views name it (shown as it stands, never
    // translated), and the same keys as the desktop portal writes them.
    static constexpr QKeyCombination addShortcut{Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_K};
    static constexpr const char* addShortcutText = "Super+Shift+K";
    static constexpr const char* addShortcutTrigger = "SUPER+SHIFT+k";

    enum class State { pending, registered, failed };

    // The add shortcut the way this session offers one: through the desktop portal on the session
    // bus in a Wayland session, otherwise grabbed on the X server. `description` says what it does
    // (the desktop shows it where the user sets shortcuts).
    static std::unique_ptr<HotKey> forAddShortcut(const QString& description, std::function<void()> action);
    // A Wayland session: WAYLAND_DISPLAY or XDG_SESSION_TYPE says so.
    static bool isWaylandSession();

    ~HotKey() override;

    State state() const { return state_; }
    bool isRegistered() const { return state_ == State::registered; }
    // How the views name the shortcut; empty while no keys are known to trigger it.
    const QString& text() const { return text_; }
    // Once settled: why it failed, or why its keys are unknown though it is registered; a log line.
    const QString& reason() const { return reason_; }
    // What the system said about a failure, when it says more than the reason; a second log line.
    const QString& cause() const { return cause_; }

signals:
    // Registration has come to an end (registered or failed), or the bound keys changed.
    void settled();

protected:
    explicit HotKey(QObject* parent = nullptr);
    void settle(State state, const QString& text, const QString& reason, const QString& cause = QString());

private:
    State state_ = State::pending;
    QString text_;
    QString reason_;
    QString cause_;
};

} // namespace quillet
