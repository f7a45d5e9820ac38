#pragma once

#include <QAbstractButton>
#include <QString>

#include <functional>

namespace quillet {

// A borderless square button showing one symbol, as in the popover's header: the symbol at 14
// points centred in a 30 by 26 frame whose rounded rectangle is the hit area and lights up under
// the pointer. `label` is what assistive technology reads.
class HeaderButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int frameWidth = 30;
    static constexpr int frameHeight = 26;

    HeaderButton(const QString& label, const QString& systemImage, std::function<void()> action,
                 QWidget* parent = nullptr);

    QString systemImage() const { return systemImage_; }

    QSize sizeHint() const override { return {frameWidth, frameHeight}; }

    // Lights the button only when the pointer is over it now: a menu or popup that held the mouse
    // kept the button from hearing the pointer leave.
    void refreshHover();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    QString systemImage_;
    bool hovered_ = false;
};

} // namespace quillet
