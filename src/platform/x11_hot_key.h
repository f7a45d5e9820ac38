#pragma once

#include "platform/hot_key.h"

namespace quillet {

// A hot key grabbed on the X11 root windows (with the NumLock and CapsLock variants, so it works
// whatever the lock keys say).
//
// Registration happens at once and fails when another program holds the combination, when the
// program does not talk to an X server, or in a Wayland session (where an X grab sees no keys
// while Wayland windows have the focus). A failed registration keeps no part of its grab and
// drops its action.
class X11HotKey : public HotKey {
    Q_OBJECT
public:
    // Letters and digits with any of Shift, Control, Alt and Meta (Super); `text` names them.
    X11HotKey(QKeyCombination combination, const QString& text, std::function<void()> action,
              QObject* parent = nullptr);
    // Releases the grab (unless another hot key of this program holds the same combination).
    ~X11HotKey() override;

private:
    // Empty when the combination is held, else the cause in words.
    QString grab(QKeyCombination combination, std::function<void()> action);

    quint32 id_ = 0; // 0: not registered
};

} // namespace quillet
