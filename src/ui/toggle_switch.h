#pragma once

#include <QAbstractButton>

namespace quillet {

// A switch-style toggle: a capsule in the accent colour with the knob at the trailing end while
// on, in the separator colour with the knob at the leading end while off. Checkable; a click or
// the space key flips it and emits clicked(); setChecked() from code emits no clicked().
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

} // namespace quillet
