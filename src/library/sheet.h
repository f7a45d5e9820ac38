#pragma once

#include <QDialog>

namespace quillet {

// A sheet over the library window: a window-modal dialog with a thin edge of its own, so it
// stands apart from the window under it even where the desktop draws no frame. It stays within
// the available area of its screen as it shows and as it grows (ScreenFit). Return on a focused
// button presses that button; elsewhere the default button.
class Sheet : public QDialog {
    Q_OBJECT
public:
    explicit Sheet(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace quillet
