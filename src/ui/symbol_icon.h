#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>

namespace quillet {

// Where a view's colour comes from: a function of the palette, so it follows light and dark.
using PaletteColor = std::function<QColor(const QPalette&)>;

// One bundled symbol drawn in a colour taken from the palette, centred in a fixed square.
class SymbolIcon : public QWidget {
    Q_OBJECT

public:
    // side: the symbol's size in points; the widget is exactly that square.
    SymbolIcon(const QString& name, double side, PaletteColor color, QWidget* parent = nullptr);

    QString name() const { return name_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    double side_;
    PaletteColor color_;
};

} // namespace quillet
