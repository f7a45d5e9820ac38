#include "popover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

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
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Popover::setContent(QWidget* content)
{
    if (content_)
        content_->deleteLater();
    content_ = content;
    if (content)
        layout()->addWidget(content);
}

void Popover::showBelow(const QRect& anchor)
{
    adjustSize();
    place(anchor);
    show();
    raise();
    activateWindow();
}

void Popover::place(const QRect& anchor)
{
    QScreen* screen = anchor.isEmpty() ? QGuiApplication::primaryScreen() : QGuiApplication::screenAt(anchor.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    QPoint topLeft;
    if (anchor.isEmpty()) {
        topLeft = QPoint(available.right() - size.width() - screenMargin, available.top() + screenMargin);
    } else {
        topLeft = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 4);
        if (topLeft.y() + size.height() > available.bottom())  // a tray at the bottom of the screen
            topLeft.setY(anchor.top() - size.height() - 4);
    }
    topLeft.setX(std::clamp(topLeft.x(), available.left() + screenMargin,
                            std::max(available.left() + screenMargin, available.right() - size.width() - screenMargin)));
    topLeft.setY(std::clamp(topLeft.y(), available.top(), std::max(available.top(), available.bottom() - size.height())));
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
