#pragma once

#include "core/shared_collection.h"
#include "library/collection_choice.h"

#include <QDialog>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillet {

class CollectionChoiceList;
class SayingModel;
class ShareFilesButton;
class UserDefaults;

// The sheet in which the user makes a collection of their own sayings for other people: a name,
// who it is from (remembered in the standard defaults under "collectionFrom"), a line about it,
// and which sayings go in (all, or those of one theme, less the ones taken out). It saves the
// collection as a file or shares it with its picture card. Only the words, credit, work, link and
// kind of each saying leave; it writes nothing to the stores.
class MakeCollectionView : public QDialog {
    Q_OBJECT

public:
    // Opens the sheet over `window`, modal to that window only, and gives it; it deletes itself
    // when closed. Each opening starts with an empty name and line, no theme, nothing taken out.
    static MakeCollectionView* open(SayingModel& model, UserDefaults& standardDefaults, QWidget* window);

    MakeCollectionView(SayingModel& model, UserDefaults& standardDefaults, QWidget* parent = nullptr);

    // Asks where to save, proposing the file name; none when the user cancels.
    using SavePanel = std::function<std::optional<QString>(QWidget* parent, const QString& proposedName)>;
    void setSavePanel(SavePanel panel) { savePanel_ = std::move(panel); }
    // The save dialog, for collection files.
    static std::optional<QString> askWhereToSave(QWidget* parent, const QString& proposedName);

    QList<Saying> candidates() const;
    QList<Saying> chosen() const;
    CollectionChoice::Readiness readiness() const;
    bool isReady() const { return readiness() == CollectionChoice::Readiness::ready; }
    // The collection as the sheet stands now.
    SharedCollection collection() const;

    ShareFilesButton* shareButton() const { return share_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildThemes();
    // The text of the choice that filters nothing.
    QString allSayingsChoice() const;
    void showList();
    void fitList();
    void follow();
    void save();

    SayingModel& model_;
    UserDefaults& defaults_;
    std::optional<QString> theme_;
    QSet<QUuid> leftOut_;
    SavePanel savePanel_;

    QLineEdit* name_ = nullptr;
    QLineEdit* from_ = nullptr;
    QLineEdit* about_ = nullptr;
    QWidget* themeRow_ = nullptr;
    QComboBox* themes_ = nullptr;
    QWidget* listBox_ = nullptr;
    CollectionChoiceList* list_ = nullptr;
    QLabel* tooMany_ = nullptr;
    QLabel* count_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    ShareFilesButton* share_ = nullptr;
};

} // namespace quillet
