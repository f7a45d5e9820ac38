#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QScreen;
class QScrollArea;

namespace quillet {

// The tray icon's popover: a frameless popup under the icon (or at the top right of the screen
// when the tray gives no position), closed by Escape or a click elsewhere.
class Popover : public QWidget {
    Q_OBJECT
public:
    explicit Popover(QWidget* parent = nullptr);

    // The page shown inside; the popover takes ownership. The popover is as wide as the page lays
    // itself out (a page of a fixed width at that width) and as high as the page is at that width;
    // a page taller than the room beside the tray icon scrolls inside the popover.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

    bool isShown() const { return isVisible(); }
    // Shows the popover below the anchor (global coordinates), or above it where the screen has
    // more room there (a tray at the bottom), never over it; an empty anchor places it at the top
    // right of the available screen.
    void showBelow(const QRect& anchor);
    void performClose();

    // A popup closes on the very click on the tray icon that would toggle it: a toggle that comes
    // right after a close is that click and is ignored.
    bool justClosed() const;

    std::function<void()> onClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Sizes the popover to its page and places it within the room the anchor leaves.
    void fit();
    QRect availableArea() const;
    // Where the popover may lie: the available area within a margin, on the anchor's side with
    // more room.
    QRect room() const;

    QScrollArea* scroll_;
    QPointer<QWidget> content_;
    QPointer<QScreen> screen_;
    QRect anchor_;
    QElapsedTimer sinceClose_;
};

} // namespace quillet
