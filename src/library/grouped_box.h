#pragma once

#include <QWidget>

namespace quillet {

// Grouped content: the window's background in a rounded rectangle with a 1-point border in the
// separator colour drawn inside it. Children are laid out by whatever layout is set on it.
class GroupedBox : public QWidget {
    Q_OBJECT
public:
    explicit GroupedBox(double radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double radius_;
};

} // namespace quillet
