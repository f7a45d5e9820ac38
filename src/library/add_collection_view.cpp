/*
 * Shows the offer of a shared collection as a column of header, scrolling preview, explanation and
 * buttons, and carries out the user's answer. The constructor builds the parts first and only then
 * calls showWhetherHere, which writes into the explanation and the confirm button and so needs
 * both to exist. The same method runs again whenever the model's store reports a change in what
 * was added. Confirming hands the view's own copy to the model and then calls the dismiss
 * callback; declining only calls the callback. In the preview, an event filter on the list scrolls
 * the area around it.
 */
#include "add_collection_view.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/saying_model.h"
#include "library/fitted_text.h"
#include "library/grouped_box.h"
#include "ui/accessible_role.h"
#include "ui/buttons.h"
#include "ui/divider.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace quillet {

namespace {

// How many lines each text from the file may take before it ends with "…".
constexpr int nameLines = 3;
constexpr int summaryLines = 2;
constexpr int aboutLines = 5;
constexpr int lineLines = 12;
constexpr int creditLines = 2;

constexpr int previewMinimumHeight = 120;
constexpr int previewMaximumHeight = 280;

// The preview's scroll view: as high as its lines at its width, within the limits.
class PreviewScroll : public QScrollArea {
public:
    PreviewScroll()
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // The scroll bar's width is taken off whether or not the bar is showing, so the answer
        // does not change when the bar comes or goes. At least 1 is left when the view is narrower
        // than the bar.
        const int inner = std::max(1, width - verticalScrollBar()->sizeHint().width());
        const int wanted = widget() ? widget()->heightForWidth(inner) : 0;
        return std::clamp(wanted, previewMinimumHeight, previewMaximumHeight);
    }
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), heightForWidth(width())}; }
};

// The preview's box: while the list in it has the keyboard focus, its edge is the focus ring,
// two points wide in the accent colour.
class PreviewBox : public GroupedBox {
public:
    explicit PreviewBox(QWidget* list) : GroupedBox(8), list_(list) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        GroupedBox::paintEvent(event);
        if (!list_->hasFocus())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Styles::accent(palette()), 2));
        // A stroke lies half on each side of its path, so the path is moved in by 1: at the left
        // edge the ring then covers 0 to 2 instead of -1 to 1, half of which would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }

private:
    QWidget* list_;
};

// The keys that move a list of text, and the scroll bar's step each takes.
std::optional<QAbstractSlider::SliderAction> scrollStep(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Down:
        return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
        return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
        return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
        return QAbstractSlider::SliderToMaximum;
    default:
        return std::nullopt;
    }
}

// The list of the preview is the Tab stop (named, so a screen reader says what it is), not the
// scroll area around it; the arrow, page, Home and End keys scroll it, and its box shows the focus.
class PreviewKeys : public QObject {
public:
    // The list is also the parent, so it owns this filter, and the filter is gone when the list
    // is; the scroll area and the box are only pointed to.
    PreviewKeys(QWidget* list, QScrollArea* scroll, QWidget* box) : QObject(list), scroll_(scroll), box_(box)
    {
        list->setFocusPolicy(Qt::StrongFocus);
        scroll->setFocusPolicy(Qt::NoFocus);
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A focus change repaints the list, but the ring is drawn by the box around it, so the box
        // has to be told. The event is not consumed here and goes on to the list.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            box_->update();
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Arrow keys on the keypad, and on macOS the ordinary ones too, arrive with
            // KeypadModifier, so it counts as no modifier. With Shift, Control or Alt held the key
            // is left alone for others.
            if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
                if (const auto step = scrollStep(key->key())) {
                    scroll_->verticalScrollBar()->triggerAction(*step);
                    return true;
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QScrollArea* scroll_;
    QWidget* box_;
};

} // namespace

// The model is kept by reference and must outlive the view; the collection is copied and the
// callback moved in, so the caller need not keep either. The callback may be empty, which is why
// both answers test it before the call.
AddCollectionView::AddCollectionView(SayingModel& model, const SharedCollection& collection,
                                     std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), collection_(collection), dismiss_(std::move(dismiss))
{
    setObjectName(QStringLiteral("addCollectionView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    column->addWidget(makeHeader());
    column->addWidget(makePreview());
    explanation_ = new WrappingText(QString(), Styles::systemFont(10), Styles::secondary);
    explanation_->setObjectName(QStringLiteral("explanation"));
    column->addWidget(explanation_);
    column->addWidget(makeButtons());
    showWhetherHere();
    // An addition of the same collection meanwhile turns the texts to their "already" form.
    connect(&model_.collections(), &CollectionStore::addedChanged, this, &AddCollectionView::showWhetherHere);
}

bool AddCollectionView::isHereAlready() const
{
    const QString id = collection_.id();
    const QList<SharedCollection>& added = model_.collections().added();
    return std::any_of(added.begin(), added.end(), [&](const SharedCollection& each) { return each.id() == id; });
}

QString AddCollectionView::summary() const
{
    const int count = int(collection_.sayings.size());
    if (collection_.from.isEmpty())
        return tr("%Ln sayings", nullptr, count);
    // tr puts in the count first and arg the sender last, so a "%1" in the sender's name is not
    // taken for a place to fill.
    return tr("%Ln sayings, collected by %1", nullptr, count).arg(collection_.from);
}

QWidget* AddCollectionView::makeHeader()
{
    auto* header = new QWidget;
    auto* items = new QVBoxLayout(header);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(4);
    WrappingText* name = fittedText(collection_.name, Styles::serifFont(22, QFont::Medium), Styles::primary, nameLines);
    name->setObjectName(QStringLiteral("name"));
    items->addWidget(name);
    WrappingText* summaryText =
        fittedText(summary(), Styles::font(Styles::TextStyle::callout), Styles::secondary, summaryLines);
    summaryText->setObjectName(QStringLiteral("summary"));
    items->addWidget(summaryText);
    if (!collection_.about.isEmpty()) {
        WrappingText* about =
            fittedText(collection_.about, Styles::font(Styles::TextStyle::callout), Styles::secondary, aboutLines);
        about->setObjectName(QStringLiteral("about"));
        items->addWidget(about);
    }
    return header;
}

QWidget* AddCollectionView::makePreview()
{
    // Made without a parent: setWidget gives it to the scroll area, which goes into the box, which
    // the constructor's column gives to the view.
    auto* lines = new QWidget;
    lines->setObjectName(QStringLiteral("previewLines"));
    setAccessibleRole(lines, QAccessible::List);
    lines->setAccessibleName(tr("Sayings in the collection"));
    // The width the texts ask for is ignored, so the list takes the viewport's width and the texts
    // wrap to it. The horizontal scroll bar is off, so anything wider could not be reached.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    lines->setSizePolicy(policy);
    auto* items = new QVBoxLayout(lines);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(0);
    // Bounds the number of widgets made: 100 sayings give 40 entries with 39 dividers, while
    // summary() still counts 100. No sayings give an empty list at the minimum height.
    const qsizetype shown = std::min<qsizetype>(collection_.sayings.size(), previewLimit);
    for (qsizetype i = 0; i < shown; ++i) {
        const SharedCollection::Line& line = collection_.sayings[i];
        auto* entry = new QWidget;
        entry->setObjectName(QStringLiteral("previewLine"));
        setAccessibleRole(entry, QAccessible::ListItem);
        // A screen reader gets the whole text and credit, also where the drawn ones are cut at
        // their line limits.
        entry->setAccessibleName(line.text);
        entry->setAccessibleDescription(line.credit);
        auto* parts = new QVBoxLayout(entry);
        parts->setContentsMargins(12, 8, 12, 8);
        parts->setSpacing(2);
        parts->addWidget(fittedText(line.text, Styles::serifFont(14, QFont::Medium), Styles::primary, lineLines));
        if (!line.credit.isEmpty()) {
            parts->addWidget(
                fittedText(line.credit, Styles::font(Styles::TextStyle::caption), Styles::secondary, creditLines));
        }
        items->addWidget(entry);
        if (i < shown - 1) {
            QFrame* divider = makeDivider();
            divider->setObjectName(QStringLiteral("previewDivider"));
            auto* inset = new QHBoxLayout;
            inset->setContentsMargins(12, 0, 0, 0);
            inset->addWidget(divider);
            items->addLayout(inset);
        }
    }

    auto* scroll = new PreviewScroll;
    scroll->setObjectName(QStringLiteral("preview"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(lines);
    scroll->viewport()->setAutoFillBackground(false);
    // setWidget turns this on for the widget it takes, so it has to be turned off after that call;
    // otherwise the list would cover the box's ground.
    lines->setAutoFillBackground(false);
    scroll->setMinimumHeight(previewMinimumHeight);
    scroll->setMaximumHeight(previewMaximumHeight);

    auto* box = new PreviewBox(lines);
    box->setObjectName(QStringLiteral("previewBox"));
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(1, 1, 1, 1);
    inside->addWidget(scroll);
    new PreviewKeys(lines, scroll, box);
    return box;
}

QWidget* AddCollectionView::makeButtons()
{
    auto* buttons = new QWidget;
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    notNow_ = Buttons::large(tr("Not Now"));
    notNow_->setObjectName(QStringLiteral("notNow"));
    connect(notNow_, &QPushButton::clicked, this, [this] {
        if (dismiss_)
            dismiss_();
    });
    row->addWidget(notNow_, 0, Qt::AlignVCenter);
    confirm_ = Buttons::large(QString());
    confirm_->setObjectName(QStringLiteral("confirm"));
    confirm_->setDefault(true);
    Buttons::makeProminent(confirm_);
    connect(confirm_, &QPushButton::clicked, this, &AddCollectionView::confirm);
    row->addWidget(confirm_, 0, Qt::AlignVCenter);
    return buttons;
}

void AddCollectionView::showWhetherHere()
{
    const bool here = isHereAlready();
    explanation_->setText(
        here ? tr("You have this collection already. Adding it again brings in anything new and keeps your stars.")
             : tr("Add it and it sits with your collections, switched on, and mixes in with your own sayings."));
    const QString title = here ? tr("Update Collection") : tr("Add Collection");
    confirm_->setText(title);
    confirm_->setAccessibleName(title);
}

void AddCollectionView::confirm()
{
    const Date now = clock::now();
    const bool isNew = model_.addCollection(collection_, now);
    qCDebug(lcApp, "%s the shared collection %s with %lld sayings", isNew ? "Added" : "Updated",
            qUtf8Printable(collection_.id()), qint64(collection_.sayings.size()));
    // Dismissing comes last because the callback is free to close the view; no member is used
    // after it.
    if (dismiss_)
        dismiss_();
}

} // namespace quillet
