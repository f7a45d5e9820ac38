/*
 * Puts the paste, import, export and share items into a menu and carries out what they do.
 * Bringing in runs from clipboard or file dialog to a request or a waiting collection, and nothing
 * in the store is touched here. Taking out runs from the save dialog through SayingExport to a
 * file on disk. Both dialogs are reached through replaceable functions that return no path on
 * cancel, which ends the action quietly, while a failed read or write beeps.
 */
#include "transfer_menu.h"

#include "core/logging.h"
#include "core/safe_file.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "library/chosen_file.h"
#include "library/collection_offer.h"
#include "platform/beep.h"
#include "ui/file_dialogs.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QStandardPaths>

namespace quillet {

namespace {

// A menu takes a single ampersand as the mark of a shortcut letter and hides it, so each one is
// doubled: "Q&A" goes in as "Q&&A" and shows as "Q&A".
QString menuText(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// The pattern in parentheses is what the dialog filters by, so a translation has to keep it
// unchanged. The empty string after the switch is reached only by a value outside the enum.
QString filterOf(SayingExport::Format format)
{
    switch (format) {
    case SayingExport::Format::text:
        return TransferMenu::tr("Plain text (*.txt)");
    case SayingExport::Format::csv:
        return TransferMenu::tr("Comma-separated values (*.csv)");
    case SayingExport::Format::json:
        return TransferMenu::tr("JSON (*.json)");
    }
    return QString();
}

} // namespace

// The model is held by reference and has to outlive the menu. The panels start as the real dialogs
// until a setter replaces them, and either callback in the actions may be left empty.
TransferMenu::TransferMenu(SayingModel& model, Actions actions, QWidget* parent)
    : QMenu(parent), model_(model), actions_(std::move(actions)), openPanel_(&TransferMenu::askForFile),
      savePanel_(&TransferMenu::askWhereToSave)
{
    setObjectName(QStringLiteral("transferMenu"));
    setTitle(tr("More"));
    paste_ = addAction(menuText(tr("Paste a List…")), this, &TransferMenu::paste);
    import_ = addAction(menuText(tr("Import from a File…")), this, &TransferMenu::chooseFile);
    addSeparator();
    // Indexed by the format's number, so the titles must stand in the enum's order.
    const QString titles[] = {tr("Export as Text…"), tr("Export for a Spreadsheet…"), tr("Export as a Quillet File…")};
    // exportItem() later finds an item by the format's number, so allFormats() has to list the
    // formats in that same order.
    for (SayingExport::Format format : SayingExport::allFormats()) {
        exports_.append(addAction(menuText(titles[int(format)]), this, [this, format] { exportSayings(format); }));
    }
    addSeparator();
    share_ = addAction(menuText(tr("Share as a Collection…")), this, [this] {
        if (actions_.makingCollection)
            actions_.makingCollection();
    });
    connect(this, &QMenu::aboutToShow, this, &TransferMenu::follow);
    // Keeps the items right when the list changes while the menu is open, or when an item is
    // looked at without opening it.
    connect(&model_.store(), &SayingStore::sayingsChanged, this, &TransferMenu::follow);
    follow();
}

QAction* TransferMenu::exportItem(SayingExport::Format format) const
{
    // Gives null for a number beyond the list instead of failing.
    return exports_.value(int(format));
}

void TransferMenu::follow()
{
    // Resting sayings count; an empty text or spreadsheet export stays possible.
    const bool any = !model_.store().sayings().isEmpty();
    exportItem(SayingExport::Format::json)->setEnabled(any);
    share_->setEnabled(any);
}

QString TransferMenu::suggestedName(SayingExport::Format format)
{
    return tr("Quillet Sayings") + QLatin1Char('.') + SayingExport::fileExtension(format);
}

// Even an empty clipboard makes a request; judging the text is left to the receiver. The file name
// and the unreadable letters keep their defaults, as no file is involved.
void TransferMenu::paste()
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    ImportRequest request;
    request.text = clipboard ? clipboard->text() : QString();
    if (actions_.importing)
        actions_.importing(request);
}

void TransferMenu::chooseFile()
{
    const std::optional<QString> path = openPanel_(parentWidget());
    if (!path)
        return;
    const std::optional<ChosenFile::Contents> contents = ChosenFile::read(*path);
    if (!contents) {
        beep();
        return;
    }
    // A collection goes to the offer and never reaches the importing callback.
    if (const auto* collection = std::get_if<SharedCollection>(&*contents)) {
        CollectionOffer::shared().setWaiting(*collection);
        return;
    }
    // With the collection handled above, text is the alternative expected here; std::get throws
    // for any other, so a further kind of contents needs its own branch before this line.
    const auto& file = std::get<ChosenFile::Text>(*contents);
    ImportRequest request;
    request.text = file.text;
    request.fileName = file.fileName;
    request.unreadableLetters = file.unreadableLetters;
    if (actions_.importing)
        actions_.importing(request);
}

// The dialog comes first, so cancelling costs no conversion. The format goes to the panel as well
// as the name, since filter and suffix depend on it.
void TransferMenu::exportSayings(SayingExport::Format format)
{
    const std::optional<QString> path = savePanel_(parentWidget(), suggestedName(format), format);
    if (!path)
        return;
    // Every own saying, resting ones too, in the list's own order; in one step, so a failed
    // write leaves whatever was there before.
    const QByteArray bytes = SayingExport::data(model_.store().sayings(), format);
    QString error;
    if (!SafeFile::write(*path, bytes, &error, SafeFile::Access::usual)) {
        // The reason goes only to the log; the user just hears the beep.
        qCCritical(lcApp, "Exporting the sayings failed: %s", qUtf8Printable(error));
        beep();
    }
}

std::optional<QString> TransferMenu::askForFile(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setWindowTitle(tr("Import from a File"));
    showHint(dialog, tr("Choose a list of sayings: a text file, a spreadsheet saved as CSV, or a Quillet file."));
    const QString collections = QStringLiteral("*.") + SharedCollection::fileExtension;
    // The first filter is the one in force when the dialog opens, so it takes in every ending
    // listed below it. The last one admits text files with other endings.
    dialog.setNameFilters({
        tr("Lists of sayings (*.txt *.text *.csv *.json %1)").arg(collections),
        filterOf(SayingExport::Format::text),
        filterOf(SayingExport::Format::csv),
        filterOf(SayingExport::Format::json),
        tr("Quillet collections (%1)").arg(collections),
        tr("Any text file (*)"),
    });
    dialog.setDirectory(dialogStartFolder(QStandardPaths::DocumentsLocation));
    dialog.setWindowModality(Qt::WindowModal);
    return chosenFile(dialog);
}

std::optional<QString> TransferMenu::askWhereToSave(QWidget* parent, const QString& proposedName,
                                                    SayingExport::Format format)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type a name that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(tr("Export Sayings"));
    dialog.setNameFilter(filterOf(format));
    // Completes a name typed without an extension, so that the file still ends as its format does.
    dialog.setDefaultSuffix(SayingExport::fileExtension(format));
    dialog.setDirectory(dialogStartFolder(QStandardPaths::DocumentsLocation));
    dialog.selectFile(proposedName);
    dialog.setWindowModality(Qt::WindowModal);
    return chosenFile(dialog);
}

} // namespace quillet
