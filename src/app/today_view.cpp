/*
 * Builds a page of widgets and then keeps it in step with a model. The constructor has the make
 * functions create the header, the empty state and the two notes, which also fills the member
 * pointers that refresh writes to, so refresh can run only after them. Signals from the model, its
 * stores and the router lead to scheduleRefresh, which merges them into one queued refresh; being
 * shown refreshes directly. The card and the menu are created by the first refresh that finds a
 * saying, then hidden and reused. Clicks go to the model or to the actions the caller passed in.
 */
#include "today_view.h"

#include "ui/flow_layout.h"
#include "header_button.h"
#include "saying_card.h"
#include "saying_menu.h"
#include "ui/styles.h"
#include "ui/symbol_icon.h"
#include "ui/symbols.h"
#include "ui/words.h"
#include "ui/wrapping_text.h"

#include "core/calendar.h"
#include "core/clock.h"
#include "core/collection_store.h"
#include "core/saying_model.h"
#include "core/saying_store.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace quillet {

namespace {

constexpr double largeControlHeight = 28;

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// The header's add button: a white plus on the accent colour in a small rounded rectangle, which
// is also its hit area, with room on every side for the focus ring.
class AddButton : public QAbstractButton {
public:
    // Space kept free on each side of the drawn face. A widget's painting is clipped to its own
    // rectangle, so without it the focus ring would be cut off.
    static constexpr int room = int(Styles::focusRingMargin);

    explicit AddButton(QWidget* parent = nullptr) : QAbstractButton(parent)
    {
        setFixedSize(28 + 2 * room, 22 + 2 * room);
        setAttribute(Qt::WA_Hover); // repaint as the pointer comes and goes
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Styles::accent(palette());
        // Pressed is tested before hovered, since the pointer is normally over the button while it
        // is held down and the darker shade has to win.
        if (isDown())
            fill = fill.darker(115);
        else if (underMouse())
            fill = fill.darker(108);
        painter.fillPath(shape(), fill);
        // Qt sets this attribute on the window when the user moves focus with the keyboard, so
        // focus that arrives another way draws no ring.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
            Styles::drawFocusRing(painter, shapeRect(), cornerRadius, palette());
        constexpr double side = 11; // a 12-point bold symbol
        const QImage plus =
            Symbols::image(QStringLiteral("plus"), QSizeF(side, side), Styles::onAccent(), devicePixelRatioF());
        painter.drawImage(QPointF((width() - side) / 2, (height() - side) / 2), plus);
    }
    // QAbstractButton would accept a click anywhere in the widget's rectangle. This narrows it to
    // the rounded face, so the ring's margin does not react.
    bool hitButton(const QPoint& pos) const override { return shape().contains(QPointF(pos)); }

private:
    static constexpr double cornerRadius = 7;
    static QRectF shapeRect() { return {room, room, 28, 22}; }
    static QPainterPath shape()
    {
        QPainterPath path;
        path.addRoundedRect(shapeRect(), cornerRadius, cornerRadius);
        return path;
    }
};

// The empty state's large buttons: the prominent one, white on the accent colour ("+ Add a
// saying" and the hot key), and the bordered one of the default style; each with room around it
// for the focus ring.
class LargeButton : public QAbstractButton {
public:
    enum class Style { prominent, bordered };

    LargeButton(Style style, const QString& symbol, const QString& title, const QString& detail,
                QWidget* parent = nullptr)
        : QAbstractButton(parent), style_(style), symbol_(symbol), detail_(detail)
    {
        setAttribute(Qt::WA_Hover); // repaint as the pointer comes and goes
        setText(title);
        setAccessibleName(title);
        setAccessibleDescription(detail);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The small text after the title.
    void setDetail(const QString& detail)
    {
        detail_ = detail;
        setAccessibleDescription(detail);
        // The size policy is fixed, so the layout gives the button exactly its size hint and has
        // to be told that the hint changed. The separate update repaints even when the new text
        // happens to be as wide as the old.
        updateGeometry();
        update();
    }

    // Adds up the same pieces in the same order as paintEvent lays them out, so a change to one
    // needs the same change in the other. With a title 80.4 wide, a symbol and a detail 40 wide,
    // the sum is 24 + 80.4 + 17 + 46 = 167.4, rounded up to 168 so the text is not cut, plus the
    // ring's room on both sides.
    QSize sizeHint() const override
    {
        double width = 2 * padding + QFontMetricsF(titleFont()).horizontalAdvance(text());
        if (!symbol_.isEmpty())
            width += symbolSide + gap;
        if (!detail_.isEmpty())
            width += gap + QFontMetricsF(detailFont()).horizontalAdvance(detail_);
        return {int(std::ceil(width)) + 2 * room, int(largeControlHeight) + 2 * room};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        const bool prominent = style_ == Style::prominent;
        QColor fill = prominent ? Styles::accent(palette()) : palette().color(QPalette::Button);
        if (isDown())
            fill = fill.darker(115);
        else if (underMouse())
            fill = prominent ? fill.darker(108) : fill.lighter(103);
        const QColor ink = prominent ? Styles::onAccent() : palette().color(QPalette::ButtonText);
        const QRectF face = QRectF(rect()).adjusted(room, room, -room, -room);
        QPainterPath shape;
        // The outline's pen is 1 wide and straddles the path. Moving the path in by half a pixel
        // keeps the whole stroke inside the face and on pixel boundaries.
        shape.addRoundedRect(face.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        painter.fillPath(shape, fill);
        if (!prominent) {
            painter.setPen(QPen(withAlpha(palette().color(QPalette::WindowText), 0.2), 1));
            painter.drawPath(shape);
        }
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange))
            Styles::drawFocusRing(painter, face, 6, palette());

        // From here x moves right past each piece as it is drawn; a missing symbol or detail takes
        // up no space.
        double x = room + padding;
        const double middle = height() / 2.0;
        if (!symbol_.isEmpty()) {
            painter.drawImage(QPointF(x, middle - symbolSide / 2),
                              Symbols::image(symbol_, QSizeF(symbolSide, symbolSide), ink, devicePixelRatioF()));
            x += symbolSide + gap;
        }
        const QFontMetricsF titleMetrics(titleFont());
        painter.setFont(titleFont());
        painter.setPen(ink);
        // drawText takes the baseline, not the top of the text. With a height of 16 and an ascent
        // of 12 the baseline lands at middle - 8 + 12, which is 4 below the middle, and the line
        // as a whole is centred.
        painter.drawText(QPointF(x, middle - titleMetrics.height() / 2 + titleMetrics.ascent()), text());
        x += titleMetrics.horizontalAdvance(text()) + gap;
        if (!detail_.isEmpty()) {
            const QFontMetricsF detailMetrics(detailFont());
            painter.setFont(detailFont());
            painter.setPen(withAlpha(ink, 0.8));
            painter.drawText(QPointF(x, middle - detailMetrics.height() / 2 + detailMetrics.ascent()), detail_);
        }
    }

private:
    static constexpr int room = int(Styles::focusRingMargin);
    static constexpr double padding = 12;
    static constexpr double gap = 6;
    static constexpr double symbolSide = 11;

    static QFont titleFont() { return Styles::systemFont(13, QFont::Medium); }
    static QFont detailFont() { return Styles::font(Styles::TextStyle::caption2); }

    Style style_;
    QString symbol_;
    QString detail_;
};

// The thin upright line between the saying's buttons and the add button.
class HeaderDivider : public QWidget {
public:
    // Five pixels of space, the line itself, and five more; paintEvent draws at x = 5 to match.
    explicit HeaderDivider(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(5 + 1 + 5, 16); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(QRectF(5, 0, 1, height()), Styles::separator(palette()).darker(100));
    }
};

} // namespace

TodayView::TodayView(SayingModel& model, PopoverRouter& router, PopoverActions actions, QWidget* parent)
    : QWidget(parent), model_(model), router_(router), actions_(std::move(actions))
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(12);
    page->addWidget(makeHeader());

    // Holds the empty state and, later, the card in one slot of the page. refresh shows one and
    // hides the other, and body_ is kept so that the card can be added when it is first needed.
    auto* body = new QWidget;
    body_ = new QVBoxLayout(body);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    emptyState_ = makeEmptyState();
    body_->addWidget(emptyState_);
    page->addWidget(body);

    // makeNote returns the whole row, kept here so that it can be hidden together with its symbol,
    // and stores the row's text widget in problemText_.
    problem_ = makeNote(QStringLiteral("exclamationmark.triangle"), problemText_);
    problem_->setObjectName(QStringLiteral("problem"));
    page->addWidget(problem_);

    QWidget* next = makeNote(QStringLiteral("clock"), nextArrival_);
    next->setObjectName(QStringLiteral("nextArrival"));
    next->setContentsMargins(0, 2, 0, 0);
    page->addWidget(next);

    // The wrapped text needs more height as the width shrinks. This flag tells an enclosing layout
    // to ask heightForWidth instead of relying on the size hint alone.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(&model_, &SayingModel::currentChanged, this, &TodayView::scheduleRefresh);
    connect(&model_, &SayingModel::scheduleChanged, this, &TodayView::scheduleRefresh);
    connect(&model_, &SayingModel::lastDeliveryAtChanged, this, &TodayView::scheduleRefresh);
    connect(&model_.store(), &SayingStore::problemChanged, this, &TodayView::scheduleRefresh);
    // What there is to choose from: whether anything can arrive at all.
    connect(&model_.store(), &SayingStore::sayingsChanged, this, &TodayView::scheduleRefresh);
    connect(&model_.collections(), &CollectionStore::enabledChanged, this, &TodayView::scheduleRefresh);
    connect(&model_.collections(), &CollectionStore::libraryChanged, this, &TodayView::scheduleRefresh);
    connect(&model_.collections(), &CollectionStore::addedChanged, this, &TodayView::scheduleRefresh);
    connect(&model_.collections(), &CollectionStore::statesChanged, this, &TodayView::scheduleRefresh);
    // The page may have been out of sight for a while, so coming back to it brings the arrival
    // line up to date even if the model has not changed.
    connect(&router_, &PopoverRouter::routeChanged, this, [this](PopoverRouter::Route route) {
        if (route == PopoverRouter::Route::today)
            scheduleRefresh();
    });
    // Called directly rather than queued, so the page has its text and its size before anyone asks
    // for them.
    refresh();
}

// The card outlives the saying it was made for, so the pointer alone does not tell whether there
// is a current one. isVisibleTo checks whether refresh left it shown, and gives the right answer
// even while the page itself is hidden.
SayingCard* TodayView::card() const
{
    return card_ && card_->isVisibleTo(this) ? card_.data() : nullptr;
}

SayingMenu* TodayView::sayingMenu() const
{
    return menu_ && menu_->isVisibleTo(this) ? menu_.data() : nullptr;
}

// The height comes from the layout at the fixed content width, so it changes as refresh shows,
// hides or rewords the parts.
QSize TodayView::sizeHint() const
{
    return {contentWidth, heightForWidth(contentWidth)};
}

// An action may be left unset by the caller. Calling an empty std::function would throw, so such a
// click does nothing.
void TodayView::call(const std::function<void()>& action) const
{
    if (action)
        action();
}

QWidget* TodayView::makeHeader()
{
    auto* header = new QWidget;
    headerRow_ = new QHBoxLayout(header);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    headerRow_->setSpacing(2);

    QFont titleFont = Styles::font(Styles::TextStyle::caption, QFont::DemiBold);
    titleFont.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    title_ = new WrappingText(QString(), titleFont, Styles::secondary);
    title_->setObjectName(QStringLiteral("title"));
    title_->setMaxLines(1);
    headerRow_->addWidget(title_, 0, Qt::AlignVCenter);
    headerRow_->addStretch(1);

    another_ = new HeaderButton(tr("Another saying"), QStringLiteral("arrow.triangle.2.circlepath"),
                                [this] { model_.showAnother(clock::now()); });
    another_->setObjectName(QStringLiteral("another"));
    another_->setToolTip(tr("Show a different saying now"));
    headerRow_->addWidget(another_, 0, Qt::AlignVCenter);
    // The saying's menu goes here, after "Another saying", once there is a saying.
    divider_ = new HeaderDivider;
    headerRow_->addWidget(divider_, 0, Qt::AlignVCenter);

    auto* add = new AddButton;
    add->setObjectName(QStringLiteral("add"));
    add->setAccessibleName(tr("Add a saying"));
    // Rewords the tooltip from the router's current shortcut text, leaving the shortcut out when
    // there is none. It is run once by hand below, because the signal reports only later changes.
    // The button is the connection's context, so the connection ends with it and the captured
    // pointer is not used afterwards.
    const auto nameShortcut = [this, add] {
        const QString keys = router_.addShortcutText();
        add->setToolTip(keys.isEmpty() ? tr("Add a saying")
                                       : tr("Add a saying. %1 does this from anywhere.").arg(keys));
    };
    connect(&router_, &PopoverRouter::addShortcutTextChanged, add, nameShortcut);
    nameShortcut();
    connect(add, &QAbstractButton::clicked, this, [this] { call(actions_.startAdding); });
    headerRow_->addWidget(add, 0, Qt::AlignVCenter);

    auto* settings = new HeaderButton(tr("Your sayings, collections and settings"), QStringLiteral("gearshape"),
                                      [this] { call(actions_.showWindow); });
    settings->setObjectName(QStringLiteral("settings"));
    settings->setToolTip(tr("Your sayings, collections and settings"));
    headerRow_->addWidget(settings, 0, Qt::AlignVCenter);
    return header;
}

QWidget* TodayView::makeEmptyState()
{
    auto* empty = new QWidget;
    empty->setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(empty);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    column->addWidget(
        new WrappingText(tr("Your sayings will live here."), Styles::serifFont(24, QFont::Medium), Styles::primary));
    column->addWidget(new WrappingText(tr("Add the first one now. Or turn on a collection and let Quillet bring you a "
                                          "line each day while you gather your own."),
                                       Styles::font(Styles::TextStyle::callout), Styles::secondary));

    // Side by side when they fit; the second goes below the first when they do not.
    auto* buttons = new QWidget;
    buttons->setContentsMargins(0, 2, 0, 0);
    auto* row = new FlowLayout(8, buttons);
    // Starts with the shortcut text of this moment as its detail; the connection below replaces it
    // whenever the text changes, and the button then resizes itself.
    auto* addFirst = new LargeButton(LargeButton::Style::prominent, QStringLiteral("plus"), tr("Add a saying"),
                                     router_.addShortcutText());
    addFirst->setObjectName(QStringLiteral("addFirst"));
    connect(&router_, &PopoverRouter::addShortcutTextChanged, addFirst,
            [this, addFirst] { addFirst->setDetail(router_.addShortcutText()); });
    connect(addFirst, &QAbstractButton::clicked, this, [this] { call(actions_.startAdding); });
    row->addWidget(addFirst);
    auto* choose = new LargeButton(LargeButton::Style::bordered, QString(), tr("Choose some collections"), QString());
    choose->setObjectName(QStringLiteral("chooseCollections"));
    connect(choose, &QAbstractButton::clicked, this, [this] { call(actions_.showCollections); });
    row->addWidget(choose);
    column->addWidget(buttons);
    return empty;
}

// Makes a row of a small symbol and a wrapping text. The text widget is handed back through the
// reference so the caller can fill it later; the returned row has no parent until the caller adds
// it to a layout.
QWidget* TodayView::makeNote(const QString& symbol, WrappingText*& text)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    const QFont font = Styles::font(Styles::TextStyle::caption);
    // The symbol sits in the middle of the first line.
    constexpr double side = 11;
    auto* symbolBox = new QWidget;
    auto* symbolColumn = new QVBoxLayout(symbolBox);
    const double lineHeight = QFontMetricsF(font).lineSpacing();
    // Half the difference between line height and symbol goes above the symbol: a line spacing of
    // 15 gives (15 - 11) / 2 = 2. A font with lines shorter than the symbol would give a negative
    // margin, so that becomes 0.
    symbolColumn->setContentsMargins(0, std::max(0, int(std::lround((lineHeight - side) / 2))), 0, 0);
    symbolColumn->addWidget(new SymbolIcon(symbol, side, Styles::secondary));
    symbolColumn->addStretch();
    row->addWidget(symbolBox, 0, Qt::AlignTop);
    text = new WrappingText(QString(), font, Styles::secondary);
    row->addWidget(text, 1);
    return line;
}

// The first call in a burst sets the flag and queues one refresh; further calls return until that
// flag is cleared. Because the page is the context object, a call still queued when the page is
// destroyed is dropped.
void TodayView::scheduleRefresh()
{
    if (refreshPending_)
        return;
    refreshPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A direct refresh may have run since this was queued and cleared the flag. The page
            // is then already up to date and there is nothing left to do.
            if (refreshPending_)
                refresh();
        },
        Qt::QueuedConnection);
}

void TodayView::refresh()
{
    // Cleared before anything is read, so a change signalled while the page is being updated
    // queues another refresh instead of being lost.
    refreshPending_ = false;
    const Date now = clock::now();
    const Calendar calendar = Calendar::current();
    const std::optional<Saying> current = model_.current();

    title_->setText(Words::uppercased(model_.schedule().isDaily() ? tr("Today's saying") : tr("Your saying")));

    another_->setVisible(current.has_value());
    // With fewer than two choices there is no different saying to show, so the button stays in its
    // place but cannot be pressed.
    another_->setEnabled(model_.choiceCount() >= 2);
    divider_->setVisible(current.has_value());
    if (current) {
        // Made only now because the menu needs a saying to be constructed with. Later refreshes
        // find it and just hand it the new saying.
        if (!menu_) {
            menu_ = new SayingMenu(*current, model_);
            menu_->setObjectName(QStringLiteral("sayingMenu"));
            // Inserting at the divider's index puts the menu directly before it. Looking the index
            // up keeps this right if other items are added to the row.
            headerRow_->insertWidget(headerRow_->indexOf(divider_), menu_, 0, Qt::AlignVCenter);
            // Tab reaches it where it is drawn, not last for coming last.
            QWidget::setTabOrder(another_, menu_);
        }
        menu_->setSaying(*current);
        menu_->show();
        if (!card_) {
            card_ = new SayingCard(*current, model_);
            card_->setObjectName(QStringLiteral("card"));
            body_->addWidget(card_);
        } else {
            card_->setSaying(*current);
        }
        // An earlier refresh without a saying may have hidden the card, so it is shown each time.
        card_->show();
        emptyState_->hide();
    } else {
        if (menu_)
            menu_->hide();
        if (card_)
            card_->hide();
        emptyState_->show();
    }

    // An empty problem text counts as no problem, and the row is then hidden along with its
    // symbol.
    const std::optional<QString> problem = model_.store().problem();
    problemText_->setText(problem.value_or(QString()));
    problem_->setVisible(problem.has_value() && !problem->isEmpty());

    nextArrival_->setText(nextArrival(now, calendar));
}

// Uses the same moment and calendar for finding the next arrival and for wording it, so the two
// cannot disagree around midnight.
QString TodayView::nextArrival(Date now, const Calendar& calendar) const
{
    // With nothing to choose from, no saying comes whatever the rhythm says.
    if (model_.choiceCount() == 0) {
        // An empty store and a store whose sayings are all out of the choice both give a count of
        // 0, but the user's way out differs: only in the second case is there something to wake.
        if (model_.store().sayings().isEmpty())
            return tr("Nothing arrives until you add a saying or turn on a collection.");
        return tr("Nothing arrives while all your sayings rest: wake one, add one or turn on a collection.");
    }
    return Words::upcoming(model_.upcoming(now, calendar), calendar, now);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored, and those do not refresh the page.
void TodayView::showEvent(QShowEvent* event)
{
    // Coming into view is a rebuild: the next arrival is worded for now, not for the last change.
    if (!event->spontaneous())
        refresh();
    QWidget::showEvent(event);
}

} // namespace quillet
