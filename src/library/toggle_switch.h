#pragma once

#include <QAbstractButton>

namespace quillet {

// An on/off switch: a pill that fills with the accent colour, its knob on the trailing side
// when on. A click or Space flips it and reports toggled(); setChecked() moves it silently
// only with signals blocked, as for any checkable button.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillet
