/*
 * Gathers a name, a sender, a line and a set of sayings into a SharedCollection, then writes it to
 * a file or hands it to the share button. The choice lives in theme_ and leftOut_, the texts in
 * the line edits, and the sayings are worked out afresh from the store whenever they are asked
 * for. A change of theme or of the store refills the list through showList(), which ends in
 * follow(); typing a name or ticking a row needs only follow(). That last step brings the count,
 * the buttons and the limit note into line with the choice.
 */
#include "library/make_collection_view.h"

#include "library/collection_choice_list.h"
#include "library/collection_share.h"
#include "library/share_files_button.h"

#include "core/logging.h"
#include "core/safe_file.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "core/user_defaults.h"
#include "platform/beep.h"
#include "ui/buttons.h"
#include "ui/file_dialogs.h"
#include "ui/named_combo_box.h"
#include "ui/screen_fit.h"
#include "ui/styles.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

namespace {

// Read once when the sheet is built and written at each edit of the sender field, so renaming it
// would lose the sender the user has already entered.
const QString fromKey = QStringLiteral("collectionFrom");

// Grouped content: the window's background in a rounded rectangle with a thin separator border.
class RoundedBox : public QWidget {
public:
    explicit RoundedBox(QWidget* content)
    {
        auto* layout = new QVBoxLayout(this);
        // One pixel on each side keeps the content off the border that paintEvent() draws.
        layout->setContentsMargins(1, 1, 1, 1);
        layout->addWidget(content);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        // A pen one unit wide straddles its path, so the path runs half a unit inside: for a width
        // of 100 it goes from 0.5 to 99.5, and the stroke fills the outermost pixels without being
        // cut off.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(box, Styles::windowBackground(palette()));
        painter.setPen(QPen(Styles::separator(palette()), 1));
        painter.drawPath(box);
    }
};

QLabel* plainLabel(const QString& text, const QFont& font, bool secondary)
{
    auto* label = new QLabel;
    // Set before the text, so that characters which look like markup are shown as they are.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    if (secondary) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Styles::secondary(palette));
        label->setPalette(palette);
    }
    return label;
}

QPushButton* button(const QString& title)
{
    QString escaped = title;
    // A push button takes a single ampersand as a shortcut mark; doubled, "A & B" shows as
    // written.
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    auto* button = new QPushButton(escaped);
    // In a dialog a push button is otherwise auto-default, and Return in a text field could click
    // it.
    button->setAutoDefault(false);
    return button;
}

QLineEdit* field(const QString& prompt, const QString& name)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(name);
    edit->setPlaceholderText(prompt);
    // The prompt goes once the field holds text; the name stays.
    edit->setAccessibleName(prompt);
    edit->setClearButtonEnabled(false);
    return edit;
}

} // namespace

// Returns while the sheet is still up, since show() does not wait. The pointer is good only until
// the sheet closes, so a caller that keeps it should be ready for it to go.
MakeCollectionView* MakeCollectionView::open(SayingModel& model, UserDefaults& standardDefaults, QWidget* window)
{
    auto* sheet = new MakeCollectionView(model, standardDefaults, window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
    return sheet;
}

// The widgets come first, the connections next and the first fill last, because showList() reaches
// the count, buttons and note through follow() and needs them all to exist.
MakeCollectionView::MakeCollectionView(SayingModel& model, UserDefaults& standardDefaults, QWidget* parent)
    : QDialog(parent), model_(model), defaults_(standardDefaults), savePanel_(&MakeCollectionView::askWhereToSave)
{
    setWindowTitle(tr("Share as a collection"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(480);
    ScreenFit::keepOnScreen(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(plainLabel(tr("Share as a collection"), Styles::systemFont(13, QFont::DemiBold), false));
    header->addStretch(1);
    auto* cancel = button(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(cancel);
    column->addLayout(header);

    auto* fields = new QVBoxLayout;
    fields->setSpacing(8);
    name_ = field(tr("Its name, such as Gran's sayings"), QStringLiteral("name"));
    from_ = field(tr("Who it is from"), QStringLiteral("from"));
    // Filled before textChanged is connected, so loading the remembered sender does not write it
    // back.
    from_->setText(defaults_.string(fromKey).value_or(QString()));
    about_ = field(tr("A line about it, if you like"), QStringLiteral("about"));
    for (QLineEdit* edit : {name_, from_, about_})
        fields->addWidget(edit);
    column->addLayout(fields);

    // The label and the picker share one widget so that buildThemes() can hide both together.
    themeRow_ = new QWidget;
    auto* themeLayout = new QHBoxLayout(themeRow_);
    themeLayout->setContentsMargins(0, 0, 0, 0);
    QLabel* themeLabel = plainLabel(tr("Which sayings"), font(), false);
    themeLayout->addWidget(themeLabel);
    themes_ = new NamedComboBox;
    themes_->setObjectName(QStringLiteral("theme"));
    themeLabel->setBuddy(themes_);
    themeLayout->addWidget(themes_, 1);
    column->addWidget(themeRow_);

    list_ = new CollectionChoiceList;
    list_->setObjectName(QStringLiteral("sayings"));
    list_->setAccessibleName(tr("Sayings in the collection"));
    list_->setFrameShape(QFrame::NoFrame);
    // The list and its viewport paint no background, which lets the one drawn by RoundedBox show
    // through.
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    listBox_ = new RoundedBox(list_);
    column->addWidget(listBox_);

    auto* explanation = plainLabel(
        tr("Only the words, who said them and where they are from are sent. Your notes and stars stay with you."),
        Styles::font(Styles::TextStyle::caption), true);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    tooMany_ = plainLabel(
        tr("A collection holds at most %L1 sayings. Take some out to save or share it.").arg(SharedCollection::limit),
        Styles::font(Styles::TextStyle::caption), false);
    tooMany_->setObjectName(QStringLiteral("tooMany"));
    tooMany_->setWordWrap(true);
    column->addWidget(tooMany_);

    auto* actions = new QHBoxLayout;
    count_ = plainLabel(QString(), Styles::font(Styles::TextStyle::callout), true);
    count_->setObjectName(QStringLiteral("count"));
    actions->addWidget(count_);
    actions->addStretch(1);
    saveButton_ = button(tr("Save as a File…"));
    saveButton_->setObjectName(QStringLiteral("save"));
    connect(saveButton_, &QPushButton::clicked, this, &MakeCollectionView::save);
    actions->addWidget(saveButton_);
    // The collection is put together when the button calls this, not when the sheet is built, so
    // the files match the sheet at that moment.
    share_ = new ShareFilesButton(tr("Share"), [this] { return CollectionShare::files(collection()); });
    share_->setObjectName(QStringLiteral("share"));
    actions->addWidget(share_);
    column->addLayout(actions);

    connect(name_, &QLineEdit::textChanged, this, &MakeCollectionView::follow);
    // Stored at each change rather than on saving, so the sender is remembered even if the sheet
    // is cancelled.
    connect(from_, &QLineEdit::textChanged, this, [this](const QString& text) { defaults_.setString(fromKey, text); });
    connect(themes_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Row 0 is the choice of all sayings, so only later rows carry a theme's name; -1, for no
        // row, also means no theme.
        theme_ = index > 0 ? std::optional<QString>(themes_->itemText(index)) : std::nullopt;
        showList();
    });
    connect(list_, &CollectionChoiceList::toggled, this, [this](const QUuid& id) {
        // remove() tells whether the id was there, so one toggle takes a saying out and the next
        // puts it back. The set is not cleared when the theme changes: a saying taken out under
        // one theme stays out under the others.
        if (!leftOut_.remove(id))
            leftOut_.insert(id);
        follow();
    });
    connect(&model_.store(), &SayingStore::sayingsChanged, this, [this] {
        // Themes go first, since this may drop a theme that no longer exists and showList()
        // filters by what is left.
        buildThemes();
        showList();
    });

    buildThemes();
    showList();
    name_->setFocus();
}

std::optional<QString> MakeCollectionView::askWhereToSave(QWidget* parent, const QString& proposedName)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(tr("Save Collection"));
    dialog.setNameFilter(tr("Quillet collections (*.%1)").arg(SharedCollection::fileExtension));
    // Added when the user types a name without an extension.
    dialog.setDefaultSuffix(SharedCollection::fileExtension);
    dialog.setDirectory(dialogStartFolder(QStandardPaths::DocumentsLocation));
    dialog.selectFile(proposedName);
    dialog.setWindowModality(Qt::WindowModal);
    return chosenFile(dialog);
}

QList<Saying> MakeCollectionView::candidates() const
{
    return CollectionChoice::candidates(model_.store().sayings(), theme_);
}

QList<Saying> MakeCollectionView::chosen() const
{
    return CollectionChoice::chosen(candidates(), leftOut_);
}

CollectionChoice::Readiness MakeCollectionView::readiness() const
{
    return CollectionChoice::readiness(name_->text(), chosen().size());
}

// Does not look at readiness itself: save() checks before calling it, and follow() disables the
// share button while the sheet is not ready.
SharedCollection MakeCollectionView::collection() const
{
    return SharedCollection(name_->text(), from_->text(), about_->text(), chosen());
}

void MakeCollectionView::buildThemes()
{
    // The picker lists "All my sayings" and every theme as written; a theme that is gone falls
    // back to all sayings.
    const QStringList themes = model_.store().themes();
    // Clearing and refilling the picker would otherwise signal index changes, and the handler
    // would overwrite theme_ before it can be selected again below.
    const QSignalBlocker quiet(themes_);
    themes_->clear();
    themes_->addItem(allSayingsChoice());
    themes_->addItems(themes);
    if (theme_ && !themes.contains(*theme_))
        theme_.reset();
    // Shifted by one for the row of all sayings: with themes A and B, choosing B gives index 1 and
    // so row 2.
    themes_->setCurrentIndex(theme_ ? int(themes.indexOf(*theme_)) + 1 : 0);
    themeRow_->setVisible(!themes.isEmpty());
}

QString MakeCollectionView::allSayingsChoice() const
{
    // It says "All" only while every saying is in: the choice reads as the sayings it stands for.
    const QList<Saying> all = CollectionChoice::candidates(model_.store().sayings(), std::nullopt);
    // Counted over all sayings whatever theme is picked: 12 sayings with 3 taken out give 3, and
    // the text names that number.
    const qsizetype out = all.size() - CollectionChoice::chosen(all, leftOut_).size();
    return out == 0 ? tr("All my sayings") : tr("All my sayings, %Ln taken out", nullptr, int(out));
}

// For when the rows themselves change. The height is measured after the list is filled, because it
// comes from the rows.
void MakeCollectionView::showList()
{
    list_->show(candidates(), leftOut_);
    fitList();
    follow();
}

void MakeCollectionView::fitList()
{
    // As tall as the rows need, from 140 to 280 points.
    constexpr int least = 140;
    constexpr int most = 280;
    // Starts from the box's one-pixel margins above and below. The loop stops once the upper bound
    // is reached, so a long list is not measured to its end: rows of 40 stop after seven at 282,
    // cut to 280, while an empty list gives 2, raised to 140.
    int height = 2;
    for (int row = 0; row < list_->count() && height < most; ++row)
        height += list_->sizeHintForRow(row);
    listBox_->setFixedHeight(std::clamp(height, least, most));
}

void MakeCollectionView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitList(); // the rows' heights depend on the list's final width
}

// Keys that pressFocused() does not take go on to QDialog, where Escape closes the sheet.
void MakeCollectionView::keyPressEvent(QKeyEvent* event)
{
    // Return on "Cancel" or "Save as a File…" is theirs; elsewhere it shares.
    if (!Buttons::pressFocused(this, event))
        QDialog::keyPressEvent(event);
}

void MakeCollectionView::follow()
{
    const qsizetype count = chosen().size();
    count_->setText(tr("%Ln sayings", nullptr, int(count)));
    // Toggling a row changes how many are taken out, so the first choice is reworded here. The
    // selected index stays as it is, so the theme handler does not run.
    themes_->setItemText(0, allSayingsChoice());
    const bool ready = isReady();
    saveButton_->setEnabled(ready);
    share_->setEnabled(ready);
    tooMany_->setVisible(count > SharedCollection::limit);
}

void MakeCollectionView::save()
{
    if (!isReady())
        return;
    // Taken once, before the panel opens, so the proposed name and the written data belong
    // together even if the sayings change meanwhile.
    const SharedCollection made = collection();
    const auto path = savePanel_(this, made.fileName());
    if (!path)
        return;
    QString error;
    // A file put where the user chose, to be handed on: the usual mode, as exports are.
    if (!SafeFile::write(*path, made.data(), &error, SafeFile::Access::usual)) {
        // The sheet stays open after a failed write, with everything entered still there for
        // another try.
        qCCritical(lcApp, "Saving the collection failed: %s", qUtf8Printable(error));
        beep();
        return;
    }
    accept();
}

} // namespace quillet
