/*
 * Draws its edge over what QDialog paints and offers each key press to the focused button before
 * QDialog sees it.
 */
#include "sheet.h"

#include "ui/buttons.h"
#include "ui/screen_fit.h"
#include "ui/styles.h"

#include <QKeyEvent>
#include <QPainter>

namespace quillet {

Sheet::Sheet(QWidget* parent) : QDialog(parent)
{
    setWindowModality(Qt::WindowModal);
    ScreenFit::keepOnScreen(this);
}

void Sheet::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(Styles::withAlpha(palette().color(QPalette::WindowText), 0.3), 1));
    // The half pixel keeps the 1-wide line inside: 200 wide, it runs from 0.5 to 199.5.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void Sheet::keyPressEvent(QKeyEvent* event)
{
    if (!Buttons::pressFocused(this, event))
        QDialog::keyPressEvent(event);
}

} // namespace quillet
