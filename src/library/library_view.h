#pragma once

#include "core/saying.h"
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
class UserDefaults;

// "My sayings": the search field, "Add", the transfer menu's button and the "Show" switch with
// its counts; the sayings that pass, most loved first, or a placeholder saying why there are
// none; and a caption about stars and resting. It owns the editor sheet and the delete
// confirmation, which go with it. Every change goes to the model; nothing is kept here.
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
    // The transfer menu's place in the toolbar: the import and export work gives it its menu.
    QToolButton* transferButton() const { return transfer_; }
    // Shown instead of the list when nothing passes.
    QWidget* placeholder() const { return placeholder_; }
    QString placeholderTitle() const;
    QString placeholderMessage() const;
    QString placeholderSymbol() const;

    // The sheets while they are up.
    SayingEditor* editor() const { return editor_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    const std::optional<Saying>& deleting() const { return deleting_; }

    // The row of a saying, with the library's answers to its actions.
    SayingRow rowFor(const Saying& saying);

    // Opens the editor on a saying, or on a new one.
    void edit(const std::optional<Saying>& saying);
    // Asks before deleting the saying.
    void confirmDelete(const Saying& saying);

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
    QStackedWidget* stack_ = nullptr;
    QWidget* placeholder_ = nullptr;
    SymbolIcon* flame_ = nullptr;
    SymbolIcon* magnifier_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyMessage_ = nullptr;
    QPointer<SayingEditor> editor_;
    QPointer<QMessageBox> confirmation_;
    std::optional<Saying> deleting_;
};

} // namespace quillet
