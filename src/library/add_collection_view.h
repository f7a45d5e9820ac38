#pragma once

#include "core/shared_collection.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace quillet {

class SayingModel;
class WrappingText;

// The offer of a shared collection: its name, how many sayings it has and who collected them,
// its about text, a preview of its first lines, and "Not Now" or "Add Collection" ("Update
// Collection" when a collection of the same name and sender was added before). Everything from
// the file is shown as plain text and cut to fit, however long it is. The view never clears the
// waiting offer: it only calls `dismiss`.
class AddCollectionView : public QWidget {
    Q_OBJECT
public:
    static constexpr int previewLimit = 40;

    AddCollectionView(SayingModel& model, const SharedCollection& collection, std::function<void()> dismiss,
                      QWidget* parent = nullptr);

    const SharedCollection& collection() const { return collection_; }
    // Whether an added collection has this one's id (same name and sender, in any letter case).
    bool isHereAlready() const;
    // "N sayings", with ", collected by" and the sender when there is one.
    QString summary() const;
    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* notNowButton() const { return notNow_; }

    // Adds the collection (or replaces the earlier copy), switched on, and dismisses.
    void confirm();

private:
    QWidget* makeHeader();
    QWidget* makePreview();
    QWidget* makeButtons();
    // The explanation and the confirm button follow whether the collection is here already.
    void showWhetherHere();

    SayingModel& model_;
    SharedCollection collection_;
    std::function<void()> dismiss_;
    WrappingText* explanation_ = nullptr;
    QPushButton* notNow_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

} // namespace quillet
