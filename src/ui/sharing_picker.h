#pragma once

#include <QRect>
#include <QString>
#include <QStringList>

class QMenu;
class QWidget;

// Our sharing picker: a small menu for files made to share with "Show in Folder" (opens the
// folder of the first file in the file manager) and "Copy" (the files on the clipboard as
// text/uri-list). No shell is involved.
namespace quillet::SharingPicker {

// The menu for the files, owned by `parent`.
QMenu* menu(const QStringList& files, QWidget* parent);
QMenu* menu(const QString& file, QWidget* parent);

// Pops the menu up under `rect` of `anchor` (in the anchor's coordinates); it goes away when closed.
// "Copy" leaves a brief sign there, "Copied", as the menu goes.
void show(const QStringList& files, QWidget* anchor, const QRect& rect);
void show(const QString& file, QWidget* anchor, const QRect& rect);

} // namespace quillet::SharingPicker
