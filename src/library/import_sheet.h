#pragma once

#include "core/saying_import.h"
#include "library/import_request.h"
#include "library/sheet.h"

#include <QTimer>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace quillet {

class ImportPreview;
class SayingModel;
class WrappingText;

// The sheet that shows what a pasted list or a chosen file holds before anything is added: the
// file's name (or "Paste a list" with an editor for the text), the sayings that are new to the
// user's own list, a sentence counting them and the ones already there, and "Add N Sayings". The
// text is read again once typing pauses, and whenever the own list changes; "Add" adds exactly
// what the preview shows through the model.
class ImportSheet : public Sheet {
    Q_OBJECT
public:
    static constexpr int width = 520;
    // How long typing must pause before the text is read again.
    static constexpr int readPause = 250; // ms

    ImportSheet(SayingModel& model, ImportRequest request, QWidget* parent);

    const ImportRequest& request() const { return request_; }
    const SayingImport::Plan& plan() const { return plan_; }

    // Why nothing can be read from a request: a file whose letters are in no form Quillet reads,
    // or a file named ".json" (any letter case) whose text is not a Quillet list; a paste never
    // has either.
    enum class Trouble { none, damaged, unreadableLetters };
    static Trouble trouble(const ImportRequest& request);
    // The file's name without its last extension (a name that starts with its only dot stays
    // whole), or "Paste a list".
    static QString heading(const std::optional<QString>& fileName);
    static QString summary(Trouble trouble, const SayingImport::Plan& plan);

    QLabel* headingLabel() const { return heading_; }
    WrappingText* hintText() const { return hint_; }
    QPlainTextEdit* editor() const { return editor_; }
    ImportPreview* preview() const { return preview_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* addButton() const { return add_; }
    // Whether a re-reading of the text waits for typing to pause.
    bool isReadPending() const { return pause_.isActive(); }
    // Whether a long paste is still going into the editor.
    bool isLoading() const { return !unloaded_.isEmpty(); }

    // Adds the previewed drafts (reading an edited text first) and closes.
    void addSayings();

private:
    // How much of a paste goes into the editor at a time (whole lines).
    static constexpr qsizetype loadPiece = 64 * 1024;

    void loadSome();
    void finishLoading();
    // Reads the text again when it changed, plans it against the own list and shows the result.
    void refresh();

    SayingModel& model_;
    ImportRequest request_;
    QList<SayingDraft> drafts_;
    std::optional<QString> draftsOf_; // the text the drafts were read from
    SayingImport::Plan plan_;
    QString unloaded_; // the part of the paste not yet in the editor
    QTimer pause_;
    QLabel* heading_ = nullptr;
    WrappingText* hint_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    ImportPreview* preview_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* add_ = nullptr;
};

} // namespace quillet
