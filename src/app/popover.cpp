#include "popover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillet {

namespace {

constexpr int closeToggleWindowMs = 300;
constexpr int screenMargin = 8;
// Between the tray icon and the popover.
constexpr int anchorGap = 4;

} // namespace

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("popover"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    // Tab goes from control to control on the page, each brought into view; the area is no stop.
    scroll_->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(scroll_);
}

void Popover::setContent(QWidget* content)
{
    if (content_) {
        content_->removeEventFilter(this);
        scroll_->takeWidget();
        content_->deleteLater();
    }
    content_ = content;
    if (content) {
        scroll_->setWidget(content);
        // A page that grows or shrinks (another route, a longer saying) resizes the popover.
        content->installEventFilter(this);
    }
    fit();
}

bool Popover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == content_ && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, [this] { fit(); });
    return QWidget::eventFilter(watched, event);
}

QRect Popover::availableArea() const
{
    QScreen* screen = screen_ ? screen_.data() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
}

QRect Popover::room() const
{
    const QRect available = availableArea().adjusted(screenMargin, screenMargin, -screenMargin, -screenMargin);
    if (anchor_.isEmpty())
        return available;
    QRect room = available;
    const int below = available.bottom() - anchor_.bottom();
    const int above = anchor_.top() - available.top();
    if (below >= above)
        room.setTop(std::max(available.top(), anchor_.bottom() + 1 + anchorGap));
    else
        room.setBottom(std::min(available.bottom(), anchor_.top() - 1 - anchorGap));
    return room;
}

void Popover::fit()
{
    if (!content_)
        return;
    // As a layout takes the page's ask: within its least and largest sizes, so a page of a fixed
    // width is laid out at that width, whatever its parts ask for.
    const QSize hint = content_->sizeHint()
                           .expandedTo(content_->minimumSizeHint())
                           .boundedTo(content_->maximumSize())
                           .expandedTo(content_->minimumSize());
    const int width = hint.width();
    int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : hint.height();
    height = std::clamp(std::max(height, content_->minimumSizeHint().height()), content_->minimumHeight(),
                        content_->maximumHeight());
    const QRect room = this->room();
    int scrollBar = 0;
    if (height > room.height()) {
        height = std::max(1, room.height());
        scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
    }
    const QSize size(width + scrollBar, height);
    setFixedSize(size);

    QPoint topLeft;
    if (anchor_.isEmpty())
        topLeft = QPoint(room.right() + 1 - size.width(), room.top());
    else if (room.top() > anchor_.bottom()) // the tray at the top: hanging below the icon
        topLeft = QPoint(anchor_.center().x() - size.width() / 2, room.top());
    else // the tray at the bottom: standing above it
        topLeft = QPoint(anchor_.center().x() - size.width() / 2, room.bottom() + 1 - size.height());
    topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() + 1 - size.width())));
    move(topLeft);
}

void Popover::showBelow(const QRect& anchor)
{
    QScreen* screen = anchor.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(anchor.center());
    screen_ = screen ? screen : QGuiApplication::primaryScreen();
    anchor_ = anchor;
    fit();
    show();
    raise();
    activateWindow();
}

void Popover::performClose()
{
    if (isVisible())
        hide();
}

bool Popover::justClosed() const
{
    return sinceClose_.isValid() && sinceClose_.elapsed() < closeToggleWindowMs;
}

void Popover::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        performClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    sinceClose_.start();
    if (onClose)
        onClose();
}

} // namespace quillet
