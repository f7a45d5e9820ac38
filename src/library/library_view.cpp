/*
 * Builds the page of the user's sayings, with a toolbar above, a stack that shows either the list
 * or a placeholder, and a caption below. Search text and the filter go into the list model, and
 * the row count that results picks the page of the stack. A row's actions come back as closures
 * that call the saying model by id or open a sheet. Sheets open without blocking and are held by
 * guarded pointers that turn null once the sheet is gone. A deletion takes two steps: the saying
 * waits in deleting_ while the question is up, and the answer takes it out again.
 */
#include "library_view.h"

#include "core/clock.h"
#include "core/saying_model.h"
#include "core/saying_store.h"
#include "library/fitted_text.h"
#include "library/import_sheet.h"
#include "library/make_collection_view.h"
#include "library/saying_editor.h"
#include "library/saying_list_model.h"
#include "library/saying_list_view.h"
#include "library/segmented_control.h"
#include "library/transfer_menu.h"
#include "ui/keyboard_menus.h"
#include "ui/buttons.h"
#include "ui/divider.h"
#include "ui/screen_fit.h"
#include "ui/styles.h"
#include "ui/symbol_icon.h"
#include "ui/symbols.h"
#include "ui/wrapping_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace quillet {

namespace {

// Shared by the toolbar and the caption, so their side edges line up.
constexpr int toolbarInset = 16;
// The least width of the delete confirmation's words.
constexpr int confirmationTextWidth = 360;
// How many lines of a saying the delete confirmation shows, so its buttons stay on the screen.
constexpr int confirmationSayingLines = 4;

// The palette comes by value, so the caller's own stays as it was until the result is set on the
// label.
QPalette secondaryText(QPalette palette)
{
    palette.setColor(QPalette::WindowText, Styles::secondary(palette));
    return palette;
}

// The search field's box: the window's background in a rounded rectangle with a thin border.
class SearchBox : public QWidget {
public:
    using QWidget::QWidget;

    // The field whose focus the box shows.
    void setField(QWidget* field)
    {
        // Not owned here: the box's layout makes the field a child of the box, which deletes it.
        field_ = field;
        field->installEventFilter(this);
    }

protected:
    // Focus events go to the field and not to the box around it, so the box watches them to know
    // when to repaint. The event is passed on, and the field still handles it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            update();
        return QWidget::eventFilter(watched, event);
    }

    // The edge is the focus ring, two wide, while the field has the focus.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // A pen one wide is centred on the path, so half a pixel of inset makes the border cover
        // exactly the outermost pixel, from 0 to 1, with nothing cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        painter.fillPath(shape, palette().color(QPalette::Base));
        if (field_ && field_->hasFocus()) {
            painter.setPen(QPen(Styles::focusRing(palette()), 2));
            // A pen two wide needs an inset of 1 to cover 0 to 2. That is half a pixel further in
            // than the filled shape, so the radius drops from 8 to 7.5 and the corners keep the
            // same centre.
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7.5, 7.5);
        } else {
            painter.setPen(QPen(Styles::separator(palette()).darker(110), 1));
            painter.drawPath(shape);
        }
    }

private:
    QWidget* field_ = nullptr;
};

} // namespace

LibraryView::LibraryView(SayingModel& model, UserDefaults& standard, QWidget* parent)
    : QWidget(parent), model_(model), standard_(standard)
{
    setObjectName(QStringLiteral("libraryView"));
    // Made before the widgets because the list view takes it by reference.
    list_ = new SayingListModel(model_.store(), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(makeToolbar());
    column->addWidget(makeDivider());

    stack_ = new QStackedWidget;
    view_ = new SayingListView(*list_, [this](const Saying& saying) { return rowFor(saying); });
    stack_->addWidget(view_);
    stack_->addWidget(makePlaceholder());
    column->addWidget(stack_, 1);

    column->addWidget(makeDivider());
    column->addWidget(makeCaption());

    // The counts cover the whole store whatever the search or filter, so they follow the store.
    // The choice between list and placeholder depends on the rows that pass, so it follows the
    // list model's signals that can change their number.
    connect(&model_.store(), &SayingStore::sayingsChanged, this, &LibraryView::showCounts);
    connect(list_, &QAbstractItemModel::modelReset, this, &LibraryView::showListOrPlaceholder);
    connect(list_, &QAbstractItemModel::rowsInserted, this, &LibraryView::showListOrPlaceholder);
    connect(list_, &QAbstractItemModel::rowsRemoved, this, &LibraryView::showListOrPlaceholder);
    // A new search or filter starts at the top of the list.
    connect(list_, &SayingListModel::queryChanged, view_, &QAbstractItemView::scrollToTop);
    // The signals tell of later changes alone, so the first state is set here. This needs the
    // filter switch and the placeholder's labels, which the make functions above have created.
    showCounts();
    showListOrPlaceholder();
}

LibraryView::~LibraryView()
{
    // The sheets go with the view; their answers must not reach it as it goes.
    if (editor_)
        editor_->disconnect(this);
    // Child widgets are deleted by QWidget's destructor, when this class's own members are already
    // gone, so an answer arriving then would reach into a half-destroyed view.
    if (confirmation_)
        confirmation_->disconnect(this);
}

// Also sets the members for the controls it makes; showCounts relies on filter_ from here. The
// widget is returned without a parent and gets one from the constructor's layout.
QWidget* LibraryView::makeToolbar()
{
    auto* toolbar = new QWidget;
    auto* rows = new QVBoxLayout(toolbar);
    rows->setContentsMargins(toolbarInset, 12, toolbarInset, 12);
    rows->setSpacing(10);

    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    first->addWidget(makeSearchField(), 1);

    add_ = Buttons::large(tr("Add"));
    add_->setObjectName(QStringLiteral("add"));
    add_->setIcon(QIcon(QPixmap::fromImage(
        Symbols::image(QStringLiteral("plus"), QSizeF(11, 11), Styles::onAccent(), devicePixelRatioF()))));
    Buttons::makeProminent(add_);
    // No saying means a new one. The lambda also drops the checked flag that clicked carries.
    connect(add_, &QPushButton::clicked, this, [this] { edit(std::nullopt); });
    first->addWidget(add_);

    transfer_ = new QToolButton;
    transfer_->setObjectName(QStringLiteral("transfer"));
    transfer_->setAutoRaise(true);
    // The button has no action of its own, so a press opens the menu at once.
    transfer_->setPopupMode(QToolButton::InstantPopup);
    transfer_->setFixedSize(28, 28);
    transfer_->setIconSize(QSize(18, 18));
    transfer_->setIcon(QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("ellipsis.circle"), QSizeF(18, 18),
                                                               Styles::secondary(palette()), devicePixelRatioF()))));
    transfer_->setToolTip(tr("Bring in a list of sayings, or take yours out"));
    transfer_->setAccessibleName(tr("More"));
    // The icon alone: no arrow for the menu.
    transfer_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    transferMenu_ = new TransferMenu(model_,
                                     {
                                         [this](const ImportRequest& request) { showImport(request); },
                                         [this] { makeCollection(); },
                                     },
                                     this);
    transfer_->setMenu(transferMenu_);
    KeyboardMenus::startOnFirstItemFromKeys(transferMenu_);
    first->addWidget(transfer_);
    rows->addLayout(first);

    auto* second = new QHBoxLayout;
    // The two empty titles are filled in by showCounts, which addresses them as 0 and 2. The order
    // here must match both those indexes and the filters array below.
    filter_ = new SegmentedControl(tr("Show"), {QString(), tr("Favourites"), QString()});
    filter_->setObjectName(QStringLiteral("filter"));
    connect(filter_, &SegmentedControl::activated, this, [this](int index) {
        static const Filter filters[] = {Filter::all, Filter::favourites, Filter::resting};
        // An index below 0 counts as 0 and one above 2 as 2, so the array is not read outside its
        // three entries.
        list_->setFilter(filters[std::clamp(index, 0, 2)]);
        // Going from one filter that lets nothing through to another may change no row and so
        // raise no row signal, yet the placeholder's words depend on the filter.
        showListOrPlaceholder();
    });
    second->addWidget(filter_);
    second->addStretch(1);
    auto* order = new QLabel(tr("Most loved first"));
    order->setObjectName(QStringLiteral("order"));
    order->setTextFormat(Qt::PlainText);
    order->setFont(Styles::font(Styles::TextStyle::caption));
    order->setPalette(secondaryText(order->palette()));
    second->addWidget(order);
    rows->addLayout(second);
    return toolbar;
}

QWidget* LibraryView::makeSearchField()
{
    auto* box = new SearchBox;
    box->setFixedHeight(30);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(9, 0, 9, 0);
    row->setSpacing(6);
    row->addWidget(new SymbolIcon(QStringLiteral("magnifyingglass"), 13, Styles::secondary));
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("search"));
    search_->setFrame(false);
    search_->setPlaceholderText(tr("Search your sayings"));
    search_->setAccessibleName(tr("Search your sayings"));
    // The field's own background is made transparent so that the box's rounded fill shows through
    // it.
    QPalette clear = search_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    search_->setPalette(clear);
    // Qt asks the filter installed last first, so the view's filter below sees a key before the
    // box does. The box needs focus events alone, and the view lets those through.
    box->setField(search_);
    // Escape clears a search before it goes on to the window.
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        list_->setSearch(text);
        // As with the filter, a second search without a match can change the message without
        // changing a row.
        showListOrPlaceholder();
    });
    row->addWidget(search_, 1);
    return box;
}

// One press of Escape can arrive twice: first as ShortcutOverride, which asks whether the field
// wants the key before any shortcut takes it, then as KeyPress. With "love" typed, the first
// Escape empties the field; the next finds it empty and goes on to the window.
bool LibraryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == search_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !search_->text().isEmpty()) {
            event->accept();
            // Clearing already at the override would leave the field empty when the key press
            // follows, and the same Escape would then go on to the window as well.
            if (event->type() == QEvent::KeyPress)
                search_->clear();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QWidget* LibraryView::makePlaceholder()
{
    placeholder_ = new QWidget;
    placeholder_->setObjectName(QStringLiteral("placeholder"));
    auto* column = new QVBoxLayout(placeholder_);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(8);
    column->addStretch(1);
    // Both symbols sit in the column, and showListOrPlaceholder hides one of them. A hidden widget
    // takes no room in a layout, so the other stays centred.
    flame_ = new SymbolIcon(QStringLiteral("flame"), 36, Styles::secondary);
    magnifier_ = new SymbolIcon(QStringLiteral("magnifyingglass"), 36, Styles::secondary);
    column->addWidget(flame_, 0, Qt::AlignHCenter);
    column->addWidget(magnifier_, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    emptyTitle_ = new QLabel;
    emptyTitle_->setObjectName(QStringLiteral("emptyTitle"));
    emptyTitle_->setTextFormat(Qt::PlainText);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setFont(Styles::systemFont(17, QFont::DemiBold));
    column->addWidget(emptyTitle_);
    emptyMessage_ = new QLabel;
    emptyMessage_->setObjectName(QStringLiteral("emptyMessage"));
    emptyMessage_->setTextFormat(Qt::PlainText);
    emptyMessage_->setAlignment(Qt::AlignCenter);
    emptyMessage_->setWordWrap(true);
    emptyMessage_->setFont(Styles::systemFont(13));
    emptyMessage_->setPalette(secondaryText(emptyMessage_->palette()));
    column->addWidget(emptyMessage_);
    column->addStretch(1);
    return placeholder_;
}

QWidget* LibraryView::makeCaption()
{
    auto* box = new QWidget;
    auto* row = new QVBoxLayout(box);
    row->setContentsMargins(toolbarInset, 10, toolbarInset, 10);
    auto* caption = new WrappingText(tr("A five-star saying comes round about five times as often as a one-star one. "
                                        "Rest a saying to keep it without seeing it for a while."),
                                     Styles::font(Styles::TextStyle::caption), Styles::secondary);
    caption->setObjectName(QStringLiteral("caption"));
    row->addWidget(caption);
    return box;
}

void LibraryView::showCounts()
{
    const QList<Saying>& sayings = model_.store().sayings();
    // Resting sayings are counted within "All" too: 12 sayings of which 3 rest give "All 12" and
    // "Resting 3".
    const auto resting = std::count_if(sayings.cbegin(), sayings.cend(), [](const Saying& s) { return s.isResting; });
    filter_->setTitle(0, tr("All %1").arg(QLocale().toString(sayings.size())));
    filter_->setTitle(2, tr("Resting %1").arg(QLocale().toString(qint64(resting))));
    // The placeholder's words depend on whether there are sayings at all.
    showListOrPlaceholder();
}

// The title depends on the filter and on whether there are any sayings; the message takes the
// search text into account as well.
QString LibraryView::placeholderTitle() const
{
    return VisibleSayings::emptyTitle(!model_.store().sayings().isEmpty(), list_->filter());
}

QString LibraryView::placeholderMessage() const
{
    return VisibleSayings::emptyMessage(!model_.store().sayings().isEmpty(), list_->filter(), list_->search());
}

QString LibraryView::placeholderSymbol() const
{
    // The same test as in showListOrPlaceholder, which switches between two ready symbols and does
    // not use this name. The two must be kept in step.
    return model_.store().sayings().isEmpty() ? QStringLiteral("flame") : QStringLiteral("magnifyingglass");
}

// Can be called at any time and as often as needed, since it works everything out afresh. While
// there are rows the placeholder keeps its old words, which are hidden and get rewritten before it
// shows again.
void LibraryView::showListOrPlaceholder()
{
    if (list_->rowCount() > 0) {
        stack_->setCurrentWidget(view_);
        return;
    }
    emptyTitle_->setText(placeholderTitle());
    emptyMessage_->setText(placeholderMessage());
    // Tells an empty library from a search or filter that lets nothing through: with five sayings
    // and no match the magnifier shows, with no sayings the flame.
    const bool none = model_.store().sayings().isEmpty();
    flame_->setVisible(none);
    magnifier_->setVisible(!none);
    stack_->setCurrentWidget(placeholder_);
}

SayingRow LibraryView::rowFor(const Saying& saying)
{
    // The answers hold the view weakly: a menu or a control may outlive it.
    QPointer<LibraryView> self(this);
    // The closures check the view before using this pointer. The view holds the model by
    // reference, so while the view lives the model must too.
    SayingModel* model = &model_;
    const QUuid id = saying.id;
    SayingRow row;
    row.saying = saying;
    row.onRate = [self, model, id](int n) {
        if (self)
            model->setRating(n, id);
    };
    // The state is the one from when the row was made, so the closure asks for a fixed outcome: a
    // row made from a saying that is awake asks for rest each time it is called. Turning it back
    // takes a row made from the changed saying.
    row.onToggleRest = [self, model, id, resting = saying.isResting] {
        if (self)
            model->setResting(!resting, id, clock::now());
    };
    // The editor gets the saying as it was when the row was made, not a fresh look at the store.
    row.onEdit = [self, saying] {
        if (self)
            self->edit(saying);
    };
    row.onDelete = [self, saying] {
        if (self)
            self->confirmDelete(saying);
    };
    return row;
}

void LibraryView::edit(const std::optional<Saying>& saying)
{
    // Another saying (or a new one) gets an editor of its own.
    if (editor_)
        editor_->reject();
    editor_ = new SayingEditor(saying, model_, standard_, this);
    // The sheet deletes itself on closing and editor_ then turns null, which is how editor() tells
    // whether one is up.
    editor_->setAttribute(Qt::WA_DeleteOnClose);
    editor_->open();
}

void LibraryView::showImport(const ImportRequest& request)
{
    // Every request is a showing of its own.
    if (import_)
        import_->reject();
    import_ = new ImportSheet(model_, request, this);
    import_->setAttribute(Qt::WA_DeleteOnClose);
    import_->open();
}

void LibraryView::makeCollection()
{
    // One call here is like another, so a sheet already up comes forward as it is, whereas edit
    // and showImport replace theirs because each call brings its own content.
    if (maker_) {
        maker_->raise();
        maker_->activateWindow();
        return;
    }
    maker_ = MakeCollectionView::open(model_, standard_, this);
}

// Returns as soon as the question is on the screen; the answer arrives later through the finished
// signal and finishDeleting.
void LibraryView::confirmDelete(const Saying& saying)
{
    if (confirmation_)
        confirmation_->reject();
    // Must come after the earlier box is rejected. Rejecting it runs finishDeleting, which empties
    // deleting_, so a saying stored before that would be lost and "Delete" would then do nothing.
    deleting_ = saying;
    auto* box = new QMessageBox(this);
    confirmation_ = box;
    box->setObjectName(QStringLiteral("deleteConfirmation"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(tr("Delete this saying?"));
    box->setTextFormat(Qt::PlainText);
    box->setText(tr("Delete this saying?"));
    // A long saying shows only its first lines.
    const QString shown = shortened(saying.text, box->font(), confirmationTextWidth, confirmationSayingLines);
    box->setInformativeText(
        tr("\u201C%1\u201D will be gone for good. To keep it but stop seeing it, rest it instead.").arg(shown));
    // The saying's words are shown as they stand, never as markup. The words are given room, so
    // the box is wide enough for the desktop to show its title whole beside the frame's buttons.
    if (auto* informative = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        // The label is found by a name Qt uses internally, and it exists only once the informative
        // text is set. If it is not found, the box keeps its default format and width.
        informative->setTextFormat(Qt::PlainText);
        informative->setMinimumWidth(confirmationTextWidth);
    }
    QPushButton* remove = box->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    remove->setObjectName(QStringLiteral("delete"));
    QPushButton* cancel = box->addButton(QMessageBox::Cancel);
    // Only "Delete" reads as destructive: Cancel carries no icon (a desktop's is a red cross).
    cancel->setIcon(QIcon());
    // Set explicitly so that Return, as the box opens, and Escape both lead to Cancel.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Red, and what Return presses only while it has the focus; its fill as large as "Cancel"
    // beside it, with the room for its focus ring around.
    Buttons::makeDestructive(remove);
    const QSize ringRoom(2 * Buttons::filledRingRoom, 2 * Buttons::filledRingRoom);
    // Delete's size hint includes its ring room, so that is taken off before the fills are
    // compared. With a ring room of 3, a Delete of 76 by 36 has a fill of 70 by 30; beside a
    // Cancel of 80 by 28 both fills become 80 by 30, and Delete as a whole 86 by 36. The hint is
    // read after the styling, which can change it.
    const QSize buttonSize = (remove->sizeHint() - ringRoom).expandedTo(cancel->sizeHint());
    remove->setMinimumSize(buttonSize + ringRoom);
    cancel->setMinimumSize(buttonSize);
    ScreenFit::keepOnScreen(box);
    // The clicked button is compared because the result code of a custom button has no documented
    // meaning. Closing the box in another way leaves something other than Delete there, which
    // counts as a no.
    connect(box, &QDialog::finished, this, [this, box, remove] { finishDeleting(box->clickedButton() == remove); });
    box->open();
}

void LibraryView::finishDeleting(bool confirmed)
{
    // Emptied first, whatever the answer, so that one question can delete at most once and
    // deleting() holds nothing afterwards.
    const std::optional<Saying> saying = std::exchange(deleting_, std::nullopt);
    if (!confirmed || !saying)
        return;
    // Removed by id: a saying deleted elsewhere meanwhile is simply not found.
    const std::optional<int> row = list_->rowOf(saying->id);
    // The row was looked up before this, since afterwards the saying has none. With no row found,
    // the removal still goes ahead but focus and current row are left alone.
    model_.remove(saying->id, clock::now());
    // The keys go on from where the saying was: at the row after it, or at the end the one before.
    if (row && list_->rowCount() > 0) {
        view_->setFocus(Qt::OtherFocusReason);
        // Rows are counted anew after the removal. Deleting row 2 of five leaves four, and min(2,
        // 3) is 2, where the next saying now stands; deleting row 4 gives min(4, 3), which is 3,
        // the new last one.
        view_->setCurrentIndex(list_->index(std::min(*row, list_->rowCount() - 1)));
    }
}

} // namespace quillet
