/*
 * Paints one named symbol centred in a fixed square that lets the mouse through, asking color_ for
 * a colour from the current palette at each paint.
 */
#include "ui/symbol_icon.h"

#include "ui/symbols.h"

#include <QPainter>

#include <cmath>

namespace quillet {

SymbolIcon::SymbolIcon(const QString& name, double side, PaletteColor color, QWidget* parent)
    : QWidget(parent), name_(name), side_(side), color_(std::move(color))
{
    // Rounded up so that a side of 12.5 gets 13 pixels and fits whole.
    const int pixels = int(std::ceil(side));
    setFixedSize(pixels, pixels);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolIcon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage symbol = Symbols::image(name_, QSizeF(side_, side_), color_(palette()), devicePixelRatioF());
    painter.drawImage(QPointF((width() - side_) / 2, (height() - side_) / 2), symbol);
}

} // namespace quillet
