#pragma once

#include <QString>

namespace quillet::LoginItem {

// The desktop starts the program at login through an XDG autostart entry:
// $XDG_CONFIG_HOME/autostart/studio.velmora.quillet.desktop.
QString filePath();

// Registers the running program as the user's login item (writes the entry, replacing any
// there), or unregisters it (removes the entry). On failure returns false and says why.
bool set(bool on, QString* error = nullptr);
// The same for a given program path (tests, and a program started through a link).
bool set(bool on, const QString& program, QString* error = nullptr);

// Whether the program is registered: the entry exists and does not say Hidden=true (which is
// how desktops' session settings switch an entry off).
bool isRegistered();

// The entry's text for the program.
QString entry(const QString& program);
// The program path as one Exec argument: quoted, escaped and with '%' doubled as desktop
// entries require.
QString execArgument(const QString& program);

} // namespace quillet::LoginItem
