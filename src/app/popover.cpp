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

void Popover::fit()
{
    if (!content_)
        return;
    const QRect available = availableArea();
    const int width = content_->sizeHint().width();
    int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : content_->sizeHint().height();
    height = std::max(height, content_->minimumSizeHint().height());
    const int tallest = std::max(1, available.height() - 2 * screenMargin);
    int scrollBar = 0;
    if (height > tallest) {
        height = tallest;
        scrollBar = scroll_->verticalScrollBar()->sizeHint().width();
    }
    setFixedSize(width + scrollBar, height);
    if (!isVisible())
        return;
    // Keep within the screen as the page changes size.
    QPoint topLeft = pos();
    topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - height)));
    topLeft.setX(std::clamp(topLeft.x(), available.left(),
                            std::max(available.left(), available.right() + 1 - width - scrollBar)));
    move(topLeft);
}

void Popover::showBelow(const QRect& anchor)
{
    place(anchor);
    show();
    raise();
    activateWindow();
}

void Popover::place(const QRect& anchor)
{
    QScreen* screen = anchor.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(anchor.center());
    screen_ = screen ? screen : QGuiApplication::primaryScreen();
    fit();
    const QRect available = availableArea();
    const QSize size = this->size();
    QPoint topLeft;
    if (anchor.isEmpty()) {
        topLeft = QPoint(available.right() - size.width() - screenMargin, available.top() + screenMargin);
    } else {
        topLeft = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 4);
        if (topLeft.y() + size.height() > available.bottom()) // a tray at the bottom of the screen
            topLeft.setY(anchor.top() - size.height() - 4);
    }
    topLeft.setX(
        std::clamp(topLeft.x(), available.left() + screenMargin,
                   std::max(available.left() + screenMargin, available.right() - size.width() - screenMargin)));
    topLeft.setY(
        std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() + 1 - size.height())));
    move(topLeft);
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
