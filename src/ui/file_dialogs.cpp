/*
 * Prepares a file dialog and runs it: a starting folder that exists, a hint above the contents and
 * a size the screen can hold. The caller's dialog is changed in place, so a hint has to be added
 * before chosenFile(), which blocks until the dialog closes.
 */
#include "ui/file_dialogs.h"

#include "ui/screen_fit.h"

#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace quillet {

QString dialogStartFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QDir::homePath();
}

void showHint(QFileDialog& dialog, const QString& hint)
{
    // The hint relies on the dialog's contents lying in a grid; without one the dialog stays as it
    // is.
    auto* grid = qobject_cast<QGridLayout*>(dialog.layout());
    if (!grid)
        return;
    // Everything the dialog holds moves down a row, making room for the hint at the top.
    struct Placed {
        QLayoutItem* item = nullptr;
        int row = 0, column = 0, rows = 1, columns = 1;
    };
    QList<Placed> items;
    const int columns = grid->columnCount();
    while (grid->count() > 0) {
        Placed placed;
        // The position is read before takeAt(), which removes the item from the grid. The index
        // stays 0 because the remaining items move up.
        grid->getItemPosition(0, &placed.row, &placed.column, &placed.rows, &placed.columns);
        placed.item = grid->takeAt(0);
        items.append(placed);
    }
    auto* label = new QLabel(hint, &dialog);
    label->setObjectName(QStringLiteral("hint"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    grid->addWidget(label, 0, 0, 1, columns);
    for (const Placed& placed : std::as_const(items))
        grid->addItem(placed.item, placed.row + 1, placed.column, placed.rows, placed.columns);
}

std::optional<QString> chosenFile(QFileDialog& dialog)
{
    dialog.resize(QSize(fileDialogWidth, fileDialogHeight).boundedTo(ScreenFit::room(&dialog)));
    ScreenFit::keepOnScreen(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return std::nullopt;
    return chosen.first();
}

} // namespace quillet
