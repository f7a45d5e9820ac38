#pragma once

#include <QKeyCombination>

#include <functional>

namespace quillet {

// A keyboard shortcut that works from any program: the combination is grabbed on the X11 root
// windows (with the NumLock and CapsLock variants, so it works whatever the lock keys say), and a
// press runs the action on the main thread.
//
// Registration happens at once and fails when another program holds the combination, when the
// program does not talk to an X server, or in a Wayland session (where an X grab sees no keys
// while Wayland windows have the focus). A failed registration keeps no part of its grab and
// drops its action. Main thread only.
class HotKey {
public:
    // The add shortcut, and the one text under which the views name it (shown as it stands, never
    // translated).
    static constexpr QKeyCombination addShortcut{Qt::MetaModifier | Qt::ShiftModifier, Qt::Key_K};
    static constexpr const char* addShortcutText = "Super+Shift+K";

    // Letters and digits with any of Shift, Control, Alt and Meta (Super).
    HotKey(QKeyCombination combination, std::function<void()> action);
    // Releases the grab (unless another hot key of this program holds the same combination).
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    bool isRegistered() const { return id_ != 0; }

    // Why registration failed.
    enum class Problem {
        none,        // registered
        wayland,     // a Wayland session
        noX11,       // no connection to an X server
        noKey,       // the keyboard layout has no key for it, or the combination is not supported
        taken,       // another X client holds (a variant of) the combination
    };
    Problem problem() const { return problem_; }

private:
    quint32 id_ = 0;  // 0: not registered
    Problem problem_ = Problem::none;
};

} // namespace quillet
