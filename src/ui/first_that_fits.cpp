/*
 * Holds a list of child widgets and shows one of them, chosen afresh from the current width. The
 * choice isn't stored: the height reported for a width and the widget shown at that width both
 * come from choice(), so they agree. The list should run from the widest arrangement to the
 * narrowest, as the first gives the ideal size and the last the minimum width.
 */
#include "ui/first_that_fits.h"

#include <QEvent>

namespace quillet {

FirstThatFits::FirstThatFits(const QList<QWidget*>& arrangements, QWidget* parent)
    : QWidget(parent), arrangements_(arrangements)
{
    for (QWidget* arrangement : arrangements_)
        arrangement->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    arrange();
}

QWidget* FirstThatFits::choice(int width) const
{
    for (QWidget* arrangement : arrangements_) {
        if (arrangement->sizeHint().width() <= width)
            return arrangement;
    }
    return arrangements_.isEmpty() ? nullptr : arrangements_.last();
}

QSize FirstThatFits::sizeHint() const
{
    return arrangements_.isEmpty() ? QSize(0, 0) : arrangements_.first()->sizeHint();
}

QSize FirstThatFits::minimumSizeHint() const
{
    if (arrangements_.isEmpty())
        return {0, 0};
    // The height follows the width given (heightForWidth); as a minimum, the ideal one will do.
    return {arrangements_.last()->minimumSizeHint().width(), sizeHint().height()};
}

int FirstThatFits::heightForWidth(int width) const
{
    const QWidget* chosen = choice(width);
    if (!chosen)
        return 0;
    // An arrangement whose height doesn't depend on its width is asked for its ideal height
    // instead.
    return chosen->hasHeightForWidth() ? chosen->heightForWidth(width) : chosen->sizeHint().height();
}

bool FirstThatFits::event(QEvent* event)
{
    // An arrangement's contents changed: its ideal size, and so the choice, may be different.
    if (event->type() == QEvent::LayoutRequest) {
        // The parent layout is told to ask for the sizes again. The choice is then redone here
        // too, because the width may stay the same and bring no resize event.
        updateGeometry();
        arrange();
    }
    return QWidget::event(event);
}

void FirstThatFits::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void FirstThatFits::arrange()
{
    QWidget* chosen = choice(width());
    for (QWidget* arrangement : arrangements_) {
        if (arrangement == chosen) {
            arrangement->setGeometry(rect());
            arrangement->show();
        } else {
            arrangement->hide();
        }
    }
}

} // namespace quillet
