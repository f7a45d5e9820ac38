#pragma once

#include "core/saying.h"
#include "library/import_request.h"
#include "library/import_sheet.h"
#include "library/make_collection_view.h"
#include "library/saying_editor.h"
#include "library/saying_row.h"
#include "library/visible_sayings.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace quillet {

class SayingListModel;
class SayingListView;
class SayingModel;
class SegmentedControl;
class SymbolIcon;
class TransferMenu;
class UserDefaults;

// "My sayings": the search field, "Add", the transfer menu and the "Show" switch with its counts;
// the sayings that pass, most loved first, or a placeholder saying why there are none; and a
// caption about stars and resting. It owns the editor, import and making-a-collection sheets and
// the delete confirmation, which go with it. Every change goes to the model; nothing is kept here.
class LibraryView : public QWidget {
    Q_OBJECT
public:
    using Filter = VisibleSayings::Filter;

    // `standard` is the standard defaults (the editor's shared form setting); it must outlive the view.
    LibraryView(SayingModel& model, UserDefaults& standard, QWidget* parent = nullptr);
    ~LibraryView() override;

    SayingListModel& listModel() const { return *list_; }
    SayingListView* listView() const { return view_; }
    QLineEdit* searchField() const { return search_; }
    SegmentedControl* filterSwitch() const { return filter_; }
    QPushButton* addButton() const { return add_; }
    // The transfer menu ("More") and its button in the toolbar.
    QToolButton* transferButton() const { return transfer_; }
    TransferMenu* transferMenu() const { return transferMenu_; }
    // Shown instead of the list when nothing passes.
    QWidget* placeholder() const { return placeholder_; }
    QString placeholderTitle() const;
    QString placeholderMessage() const;
    QString placeholderSymbol() const;

    // The sheets while they are up.
    SayingEditor* editor() const { return editor_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    ImportSheet* importSheet() const { return import_; }
    MakeCollectionView* collectionMaker() const { return maker_; }
    const std::optional<Saying>& deleting() const { return deleting_; }

    // The row of a saying, with the library's answers to its actions.
    SayingRow rowFor(const Saying& saying);

    // Opens the editor on a saying, or on a new one.
    void edit(const std::optional<Saying>& saying);
    // Asks before deleting the saying.
    void confirmDelete(const Saying& saying);
    // Shows a list in the import sheet, in place of one shown before.
    void showImport(const ImportRequest& request);
    // Opens the sheet that makes a collection of the user's sayings (or brings it forward).
    void makeCollection();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeToolbar();
    QWidget* makeSearchField();
    QWidget* makePlaceholder();
    QWidget* makeCaption();
    void showCounts();
    void showListOrPlaceholder();
    void finishDeleting(bool confirmed);

    SayingModel& model_;
    UserDefaults& standard_;
    SayingListModel* list_ = nullptr;
    SayingListView* view_ = nullptr;
    QLineEdit* search_ = nullptr;
    SegmentedControl* filter_ = nullptr;
    QPushButton* add_ = nullptr;
    QToolButton* transfer_ = nullptr;
    TransferMenu* transferMenu_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    SymbolIcon* flame_ = nullptr;
    SymbolIcon* magnifier_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyMessage_ = nullptr;
    QPointer<SayingEditor> editor_;
    QPointer<QMessageBox> confirmation_;
    QPointer<ImportSheet> import_;
    QPointer<MakeCollectionView> maker_;
    std::optional<Saying> deleting_;
};

} // namespace quillet
