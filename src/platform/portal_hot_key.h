#pragma once

#include "platform/hot_key.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QHash>

namespace quillet {

// A hot key the desktop binds for us through the `org.freedesktop.portal.GlobalShortcuts`
// interface of the desktop portal: a session is created, the shortcut is bound with the keys we
// prefer (the desktop may ask the user, who may choose other keys or decline), and every
// `Activated` signal of the shortcut runs the action. Answers come through the portal's request
// objects; signals are taken only from the connection that owns the portal's name.
//
// Registration settles once the portal has answered: registered, named by the keys the desktop
// reports (or by our own text when it names none), or failed, with the reason.
class PortalHotKey : public HotKey {
    Q_OBJECT
public:
    struct Shortcut {
        QString id;          // the shortcut's name within our session
        QString description; // what it does, shown by the desktop
        QString trigger;     // the keys we prefer, as the portal writes them ("SUPER+SHIFT+k")
        QString text;        // how we name those keys
    };

    static inline const QString service = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString interface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

    PortalHotKey(const QDBusConnection& bus, Shortcut shortcut, std::function<void()> action,
                 QObject* parent = nullptr);
    // The add shortcut (`HotKey::addShortcutTrigger`, named `HotKey::addShortcutText`).
    static std::unique_ptr<PortalHotKey> forAddShortcut(const QDBusConnection& bus, const QString& description,
                                                        std::function<void()> action);
    // Closes the portal session.
    ~PortalHotKey() override;

private slots:
    void onResponse(const QDBusMessage& message);
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

private:
    using Answer = std::function<void(uint response, const QVariantMap& results)>;

    void askVersion();
    void createSession();
    void bindShortcut();
    // Calls a portal method whose answer comes as a Response signal of a request object; the
    // options (the last argument) get the request's token.
    void request(const QString& method, QVariantList arguments, Answer answer);
    void listen(const QString& requestPath);
    void fail(const QString& reason);
    void follow(const QVariant& shortcuts);

    QDBusConnection bus_;
    Shortcut shortcut_;
    std::function<void()> action_;
    QString owner_;                   // the portal's unique name
    QString session_;                 // the session's object path, once created
    QHash<QString, Answer> requests_; // by request object path
};

} // namespace quillet
