#pragma once

#include <QRect>
#include <QString>

class QMenu;
class QWidget;

// Our sharing picker: a small menu for one file with "Show in Folder" (opens the file's folder in
// the file manager) and "Copy" (the file on the clipboard as text/uri-list). No shell is involved.
namespace quillet::SharingPicker {

// The menu for the file, owned by `parent`.
QMenu* menu(const QString& file, QWidget* parent);

// Pops the menu up under `rect` of `anchor` (in the anchor's coordinates); it goes away when closed.
void show(const QString& file, QWidget* anchor, const QRect& rect);

} // namespace quillet::SharingPicker
