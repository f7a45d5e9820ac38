#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace quillet {

class CollectionRow;
class SayingModel;
class SegmentedControl;
class WrappingText;

// The Collections section: every collection of the library with its switch, the mix of
// collection sayings with the user's own, and the way to bring back the collection sayings the
// user kept or sent away. It keeps nothing of its own: it shows the stores and hands every
// change to the model.
class CollectionsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maximumWidth = 640;

    explicit CollectionsView(SayingModel& model, QWidget* parent = nullptr);

    // The rows, in library order.
    QList<CollectionRow*> rows() const;
    SegmentedControl* mixPicker() const { return mixPicker_; }
    // The sentence under the mix picker for the stores as they are.
    QString mixHelp() const;
    // The "kept or sent away" line with its button; hidden while nothing is hidden.
    QWidget* restoreLine() const { return restoreLine_; }
    QPushButton* restoreButton() const { return restoreButton_; }

private:
    QWidget* makeList();
    QWidget* makeMix();
    QWidget* makeRestoreLine();
    void showList();
    void showSwitches();
    void showMix();
    void showHidden();
    // Tab goes down the page (a list made afresh would otherwise come last, after the mix).
    void orderTabStops();

    SayingModel& model_;
    QWidget* column_ = nullptr;
    QPointer<QWidget> list_;
    SegmentedControl* mixPicker_ = nullptr;
    WrappingText* mixHelp_ = nullptr;
    QWidget* restoreLine_ = nullptr;
    WrappingText* hiddenCount_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
};

} // namespace quillet
