#pragma once

// What the program's open and save dialogs have in common.

#include <QStandardPaths>
#include <QString>

#include <optional>

class QFileDialog;

namespace quillet {

// The folder a file dialog starts in: the user's folder of that kind, or home where there is none.
QString dialogStartFolder(QStandardPaths::StandardLocation location);

// Runs the dialog and gives the file chosen, or nothing when it was cancelled.
std::optional<QString> chosenFile(QFileDialog& dialog);

} // namespace quillet
