#pragma once

#include "core/saying.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A saying leaves the application as a picture of its card (1080 by 1080 pixels): copied or saved
// as PNG, or shared as JPEG. Main thread only. A picture that cannot be made ends the operation
// silently; a file that cannot be written is logged and answered with a beep.
namespace quillet::SayingPicture {

// The card encoded in the format ("PNG", "JPG") at the quality (-1: the encoder's default);
// none when it cannot be rendered or encoded.
std::optional<QByteArray> picture(const Saying& saying, const char* format, int quality = -1);

// Replaces the clipboard's contents with the PNG alone.
void copy(const Saying& saying);

// Asks where to save, proposing the file name; none when the user cancels.
using SavePanel = std::function<std::optional<QString>(const QString& proposedName)>;
// The save dialog, which allows only PNG files.
std::optional<QString> askWhereToSave(const QString& proposedName);

// Saves the PNG where the user chooses.
void save(const Saying& saying);
void save(const Saying& saying, const SavePanel& panel);

// Writes the JPEG into the private share folder and offers the sharing picker under the popover's
// menu button. Does nothing when no window of the application is visible.
void share(const Saying& saying);

// The folder shared pictures are written to: "Shared pictures" in the private share folder.
QString shareFolderName();

// The window to anchor the sharing picker to: the active window when it is visible, else the
// first visible window whose class name holds "Popover"; none otherwise.
QWidget* popoverView();

} // namespace quillet::SayingPicture
