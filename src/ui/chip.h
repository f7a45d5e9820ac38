#pragma once

#include <QLabel>

namespace quillet {

// A small capsule label for a kind or a theme. The text is shown as plain text, never as markup.
class Chip : public QLabel {
    Q_OBJECT

public:
    explicit Chip(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace quillet
