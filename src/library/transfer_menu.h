#pragma once

#include "core/saying_export.h"
#include "library/import_request.h"

#include <QMenu>

#include <functional>
#include <optional>

namespace quillet {

class SayingModel;

// The "More" menu of the library's toolbar: brings lists of sayings in (a paste, a chosen file)
// and takes the user's sayings out (text, spreadsheet, Quillet file, or a collection to share).
// Bringing in only makes a request for the import sheet, or places a shared collection file in
// CollectionOffer; exporting is done here in full.
class TransferMenu : public QMenu {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const ImportRequest&)> importing; // shows the import sheet
        std::function<void()> makingCollection;              // shows the making-a-collection sheet
    };

    TransferMenu(SayingModel& model, Actions actions, QWidget* parent = nullptr);

    // Asks for a file to import; none when the user cancels.
    using OpenPanel = std::function<std::optional<QString>(QWidget* parent)>;
    // Asks where to save an export, proposing the file name; none when the user cancels.
    using SavePanel =
        std::function<std::optional<QString>(QWidget* parent, const QString& proposedName, SayingExport::Format)>;
    void setOpenPanel(OpenPanel panel) { openPanel_ = std::move(panel); }
    void setSavePanel(SavePanel panel) { savePanel_ = std::move(panel); }
    static std::optional<QString> askForFile(QWidget* parent);
    static std::optional<QString> askWhereToSave(QWidget* parent, const QString& proposedName,
                                                 SayingExport::Format format);

    // "Quillet Sayings" with the format's extension.
    static QString suggestedName(SayingExport::Format format);

    // The items, by what they do.
    QAction* pasteItem() const { return paste_; }
    QAction* importItem() const { return import_; }
    QAction* exportItem(SayingExport::Format format) const;
    QAction* shareItem() const { return share_; }

    // What the items do.
    void paste();
    void chooseFile();
    void exportSayings(SayingExport::Format format);

private:
    // The items that need sayings follow the list.
    void follow();

    SayingModel& model_;
    Actions actions_;
    OpenPanel openPanel_;
    SavePanel savePanel_;
    QAction* paste_ = nullptr;
    QAction* import_ = nullptr;
    QList<QAction*> exports_;
    QAction* share_ = nullptr;
};

} // namespace quillet
