#include "ui/focus_ring_style.h"

#include "ui/styles.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace quillet {

namespace {

// The focus shown from the keyboard, which the ring stands for.
bool showsKeyboardFocus(const QStyleOption& option)
{
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange) &&
           (option.state & QStyle::State_Enabled);
}

// The ring two pixels wide on the control's face, inside its outer line, its corners rounded like
// the base style's. Drawn over the line it would differ too little from it to be seen; on a button
// or a drop-down list it keeps clear of the light line the base style draws just inside the outer
// one too. A field's ring keeps right next to the outer line, off the text cursor.
constexpr double ringWidth = 2;
constexpr int fieldInset = 1;
constexpr int buttonInset = 2;

// The room an item view's frame leaves between its edge and its rows, for the ring.
constexpr int itemViewFrame = int(buttonInset + ringWidth);

void drawRing(QPainter& painter, const QRect& rect, const QPalette& palette, int ringInset = buttonInset)
{
    constexpr double width = ringWidth;
    const double inset = ringInset + width / 2;
    constexpr double radius = 2;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Styles::focusRing(palette), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect).adjusted(inset, inset, -inset, -inset), radius, radius);
    painter.restore();
}

// The option without the focus, so the base style draws the control as it is without it.
template <typename Option>
Option withoutFocus(const Option& option)
{
    Option copy(option);
    copy.state &= ~QStyle::State_HasFocus;
    return copy;
}

} // namespace

FocusRingStyle::FocusRingStyle(QStyle* base) : QProxyStyle(base)
{}

void FocusRingStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const
{
    if (element == PE_FrameLineEdit && option && showsKeyboardFocus(*option)) {
        if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
            const auto plain = withoutFocus(*frame);
            QProxyStyle::drawPrimitive(element, &plain, painter, widget);
            drawRing(*painter, option->rect, option->palette, fieldInset);
            return;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusRingStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const
{
    if (option && showsKeyboardFocus(*option)) {
        if (element == CE_PushButton) {
            if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                const auto plain = withoutFocus(*button);
                QProxyStyle::drawControl(element, &plain, painter, widget);
                drawRing(*painter, option->rect, option->palette);
                return;
            }
        }
        // The frame of an item view: the ring goes round the whole list, whatever row is current.
        if (element == CE_ShapedFrame && qobject_cast<const QAbstractItemView*>(widget)) {
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                const auto plain = withoutFocus(*frame);
                QProxyStyle::drawControl(element, &plain, painter, widget);
                drawRing(*painter, option->rect, option->palette);
                return;
            }
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void FocusRingStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                        const QWidget* widget) const
{
    if (control == CC_ComboBox && option && showsKeyboardFocus(*option)) {
        if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
            const auto plain = withoutFocus(*combo);
            QProxyStyle::drawComplexControl(control, &plain, painter, widget);
            drawRing(*painter, option->rect, option->palette);
            return;
        }
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

int FocusRingStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    if (metric == PM_DefaultFrameWidth && qobject_cast<const QAbstractItemView*>(widget))
        return std::max(itemViewFrame, QProxyStyle::pixelMetric(metric, option, widget));
    return QProxyStyle::pixelMetric(metric, option, widget);
}

// An item view repaints only its rows when the focus comes or goes; its frame, where the ring is,
// has to be drawn again too.
void FocusRingStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractItemView*>(widget))
        widget->installEventFilter(this);
}

void FocusRingStyle::unpolish(QWidget* widget)
{
    if (qobject_cast<QAbstractItemView*>(widget))
        widget->removeEventFilter(this);
    QProxyStyle::unpolish(widget);
}

bool FocusRingStyle::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
        static_cast<QWidget*>(watched)->update();
    return QProxyStyle::eventFilter(watched, event);
}

} // namespace quillet
