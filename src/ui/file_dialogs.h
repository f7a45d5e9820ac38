#pragma once

// What the program's open and save dialogs have in common.

#include <QStandardPaths>
#include <QString>

#include <optional>

class QFileDialog;

namespace quillet {

// The folder a file dialog starts in: the user's folder of that kind, or home where there is none.
QString dialogStartFolder(QStandardPaths::StandardLocation location);

// Shows a sentence about what to choose above the files (the dialog's title stays short). A
// desktop's own dialog, where there is one, shows its title alone.
void showHint(QFileDialog& dialog, const QString& hint);

// Runs the dialog, at a size that shows its columns and fits the screen, and gives the file
// chosen, or nothing when it was cancelled.
std::optional<QString> chosenFile(QFileDialog& dialog);

// The size a file dialog asks for, before the screen cuts it.
inline constexpr int fileDialogWidth = 780;
inline constexpr int fileDialogHeight = 500;

} // namespace quillet
