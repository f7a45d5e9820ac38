#pragma once

// Keeping windows and sheets on the screen they open on: no window is larger than the screen's
// available area, and none opens with its title bar (or any other edge) outside it. Where the
// content is taller than the screen, a part of it scrolls.

#include <QMargins>
#include <QRect>
#include <QScrollArea>
#include <QSize>

class QWidget;

namespace quillet::ScreenFit {

// Where a window's frame (its outer rectangle, title bar included) goes so that all of it lies in
// the available area: cut to the area's size where it is larger, then moved in where it pokes out.
QRect placed(const QRect& frame, const QRect& available);

// The available area of the screen the window is on (its parent's before it first shows).
QRect available(const QWidget* window);

// The frame the desktop draws around the window's content; before the window first shows, that
// of its parent's window or another window of the program, as the desktop draws the same frame.
QMargins frameMargins(const QWidget* window);

// The largest content the window can have on its screen: the available area less its frame.
QSize room(const QWidget* window);

// Moves the window so that its content is centred over its parent's window.
void centre(QWidget* window);

// Cuts the window to its room, where it is larger, without moving it.
void cut(QWidget* window);

// Cuts the window to its room and moves it so that its frame lies in the available area.
void fit(QWidget* window);

// Fits the window whenever it shows and whenever it grows (a sheet that follows its content). A
// window not placed before it shows (a dialog) is centred over its parent's window, and then moved
// only as far as it must to lie on the screen.
// `scrolling`, when given, is the part of the window that scrolls: it is kept no taller than the
// room leaves it, so the rest of the window (its buttons) stays in view.
void keepOnScreen(QWidget* window, QWidget* scrolling = nullptr);

// A frameless vertical scroll area that asks to be as large as its content and follows it as it
// grows or shrinks: it scrolls only where it is kept shorter (the `scrolling` part above).
class ScrollingPart : public QScrollArea {
    Q_OBJECT
public:
    explicit ScrollingPart(QWidget* content, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace quillet::ScreenFit
