#include "ui/screen_fit.h"

#include "ui/focus_in_view.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace quillet::ScreenFit {

namespace {

// How long a desktop may take to frame a window that has just shown, in milliseconds.
constexpr int frameWait = 300;
// How many more such waits it looks for a frame a busy desktop is late with.
constexpr int frameLooks = 30;

// The room between a scrolling part's content and its scroll bar, so the two never touch.
constexpr int barGap = 8;

QMargins marginsOf(const QWidget* window)
{
    // The desktop's word, which Qt hands on to the widget only when the window next moves.
    if (const QWindow* handle = window->windowHandle(); handle && handle->handle())
        return handle->frameMargins();
    const QRect frame = window->frameGeometry();
    const QRect content = window->geometry();
    return {content.left() - frame.left(), content.top() - frame.top(), frame.right() - content.right(),
            frame.bottom() - content.bottom()};
}

// The frame as it is, or would be, around the window's content.
QRect frameOf(const QWidget* window, const QMargins& margins)
{
    return QRect(window->geometry().topLeft(), window->size()).marginsAdded(margins);
}

// Puts the window's content at the point given. Qt takes a window's position as its frame's, with
// the frame Qt knows of, which is none until the desktop has framed the window (and the guess at
// the frame may be another window's): the content is placed as such, whatever Qt knows.
void placeContent(QWidget* window, const QPoint& content)
{
    if (window->testAttribute(Qt::WA_WState_Created)) {
        window->move(content - (window->geometry().topLeft() - window->pos()));
        return;
    }
    const bool sized = window->testAttribute(Qt::WA_Resized);
    window->setGeometry(QRect(content, window->size()));
    window->setAttribute(Qt::WA_Resized, sized);
}

// Keeps one window on its screen; a child of the window, so it goes with it.
class Keeper : public QObject {
public:
    Keeper(QWidget* window, QWidget* scrolling) : QObject(window), window_(window), scrolling_(scrolling)
    {
        setObjectName(QStringLiteral("screenFit"));
        window->installEventFilter(this);
        connect(&look_, &QTimer::timeout, this, [this] {
            const bool framed =
                !marginsOf(window_).isNull() || window_->windowFlags().testFlag(Qt::FramelessWindowHint);
            if (window_->isVisible() && marginsOf(window_) != framed_)
                keep();
            if (framed || !window_->isVisible() || ++looks_ >= frameLooks)
                look_.stop();
        });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || busy_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            // A window that nobody has placed yet places itself as it shows (a dialog over its
            // parent); until then it is only cut to the room, or it would be placed at the corner.
            // Its guess at the frame may be wrong, so a sheet is centred over its window again,
            // with the frame the desktop draws, until it has settled.
            over_ = !window_->testAttribute(Qt::WA_Moved) && window_->parentWidget();
            sheet_ = over_;
            keep(!over_);
            // The desktop tells the frame it drew once the window is up: fit again with it.
            QTimer::singleShot(0, this, [this] { keep(); });
            QTimer::singleShot(frameWait, this, [this] {
                keep();
                over_ = false;
            });
            // A busy desktop frames it later still, and Qt tells nobody when: look until it has.
            looks_ = 0;
            look_.start(frameWait);
            break;
        case QEvent::Resize:
        case QEvent::LayoutRequest:
            if (window_->isVisible())
                keep();
            break;
        default:
            break;
        }
        return false;
    }

    void setScrolling(QWidget* scrolling) { scrolling_ = scrolling; }

private:
    void keep(bool place = true)
    {
        busy_ = true;
        capScrolling();
        // A sheet that grows or shrinks later (its details opened) is centred over its window
        // again, until someone moves it from where it was left.
        if (!over_ && window_->geometry().topLeft() != left_)
            sheet_ = false;
        if (place && (over_ || sheet_))
            centre(window_);
        if (place)
            fit(window_);
        else
            cut(window_);
        left_ = window_->geometry().topLeft();
        framed_ = marginsOf(window_);
        busy_ = false;
    }

    // The scrolling part gets what the room leaves once the rest of the window has its share.
    void capScrolling()
    {
        if (!scrolling_)
            return;
        const int share = std::min(scrolling_->sizeHint().height(), scrolling_->maximumHeight());
        const int others = window_->sizeHint().height() - share;
        const int most = std::max(scrolling_->minimumSizeHint().height(), room(window_).height() - others);
        if (scrolling_->maximumHeight() != most)
            scrolling_->setMaximumHeight(most);
    }

    QWidget* window_;
    QPointer<QWidget> scrolling_;
    bool busy_ = false;
    bool over_ = false;  // a sheet just shown, to be centred over its window
    bool sheet_ = false; // a window that placed itself over its parent's as it showed, not moved since
    QPoint left_;        // where the window's content was left when it was last kept
    QMargins framed_;   // the frame the window had when it was last fitted
    QTimer look_;       // looks for the frame of a window the desktop has not framed yet
    int looks_ = 0;
};

} // namespace

QRect placed(const QRect& frame, const QRect& available)
{
    QRect result(frame.topLeft(), frame.size().boundedTo(available.size()));
    if (result.right() > available.right())
        result.moveRight(available.right());
    if (result.bottom() > available.bottom())
        result.moveBottom(available.bottom());
    if (result.left() < available.left())
        result.moveLeft(available.left());
    if (result.top() < available.top())
        result.moveTop(available.top());
    return result;
}

QRect available(const QWidget* window)
{
    QScreen* screen = nullptr;
    if (!window->isVisible() && window->parentWidget())
        screen = window->parentWidget()->window()->screen();
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins frameMargins(const QWidget* window)
{
    if (const QMargins own = marginsOf(window); !own.isNull() || window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return own;
    if (const QWidget* parent = window->parentWidget(); parent && parent->window()->isVisible()) {
        if (const QMargins margins = marginsOf(parent->window()); !margins.isNull())
            return margins;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != window && other->isVisible() && other->windowType() != Qt::Popup &&
            !other->windowFlags().testFlag(Qt::FramelessWindowHint)) {
            if (const QMargins margins = marginsOf(other); !margins.isNull())
                return margins;
        }
    }
    return {};
}

QSize room(const QWidget* window)
{
    return available(window).marginsRemoved(frameMargins(window)).size();
}

void cut(QWidget* window)
{
    const QRect area = available(window);
    if (area.isEmpty())
        return;
    const QSize content = area.marginsRemoved(frameMargins(window)).size();
    if (content.width() < window->width() || content.height() < window->height())
        window->resize(content.boundedTo(window->size()));
}

void centre(QWidget* window)
{
    const QWidget* parent = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (!parent || !parent->isVisible())
        return;
    const QPoint content = parent->geometry().center() - QPoint(window->width() / 2, window->height() / 2);
    placeContent(window, content);
}

void fit(QWidget* window)
{
    const QRect area = available(window);
    if (area.isEmpty())
        return;
    cut(window);
    // Placed with the size the window took (it is never smaller than its minimum).
    const QMargins margins = frameMargins(window);
    const QRect frame = frameOf(window, margins);
    const QRect place = placed(frame, area);
    if (place.topLeft() != frame.topLeft())
        placeContent(window, place.topLeft() + QPoint(margins.left(), margins.top()));
}

void keepOnScreen(QWidget* window, QWidget* scrolling)
{
    if (QObject* kept = window->findChild<QObject*>(QStringLiteral("screenFit"), Qt::FindDirectChildrenOnly)) {
        if (scrolling)
            static_cast<Keeper*>(kept)->setScrolling(scrolling);
        return;
    }
    new Keeper(window, scrolling);
}

ScrollingPart::ScrollingPart(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // The controls inside are the Tab stops; the part follows the focus through them, from
    // the sheet's buttons too.
    setFocusPolicy(Qt::NoFocus);
    keepFocusInView(this);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
    viewport()->installEventFilter(this);
    verticalScrollBar()->installEventFilter(this);
}

QSize ScrollingPart::sizeHint() const
{
    const QWidget* content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    // As a layout takes a widget's ask: within its least and largest sizes.
    QSize hint = content->sizeHint()
                     .expandedTo(content->minimumSizeHint())
                     .boundedTo(content->maximumSize())
                     .expandedTo(content->minimumSize());
    // Content that wraps asks for the height it needs at that width.
    if (content->hasHeightForWidth()) {
        if (const int height = content->heightForWidth(hint.width()); height > 0)
            hint.setHeight(std::clamp(height, content->minimumHeight(), content->maximumHeight()));
    }
    // The scroll bar takes its width, and a gap, beside the content when the content is cut short.
    if (hint.height() > maximumHeight())
        hint.rwidth() += verticalScrollBar()->sizeHint().width() + barGap;
    return hint;
}

QSize ScrollingPart::minimumSizeHint() const
{
    // At least one short line of the content shows.
    return {sizeHint().width(), std::min(sizeHint().height(), 4 * fontMetrics().height())};
}

bool ScrollingPart::eventFilter(QObject* watched, QEvent* event)
{
    // The content grew or shrank (its own layout, or its size asked of the viewport): so does
    // the ask.
    if ((watched == widget() || watched == viewport()) && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The gap goes with the scroll bar.
    if (watched == verticalScrollBar() && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        setViewportMargins(0, 0, event->type() == QEvent::Show ? barGap : 0, 0);
    return QScrollArea::eventFilter(watched, event);
}

} // namespace quillet::ScreenFit
