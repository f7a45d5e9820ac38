/*
 * Shows a set of weekdays as round buttons and turns each click into a proposed new set. The
 * picker does not adopt the proposal itself: whoever receives selectionEdited() has to call
 * setSelection() for it to hold. Each button's object name, "day" and its number, is the link
 * between button and weekday.
 */
#include "library/weekday_picker.h"

#include "ui/styles.h"

#include <QHBoxLayout>
#include <QPainter>

namespace quillet {

namespace {

constexpr int side = 26;

// Expects 1 to 7. Sunday, 1, becomes Qt's 7; the others move down by one, so Monday goes from 2 to
// 1 and Saturday from 7 to 6.
Qt::DayOfWeek qtDay(int day)
{
    return day == 1 ? Qt::Sunday : Qt::DayOfWeek(day - 1);
}

// One day: its very short name in a circle, filled with the accent colour while chosen and only
// outlined while not.
class DayButton : public QAbstractButton {
public:
    DayButton(int day, QWidget* parent) : QAbstractButton(parent)
    {
        const QLocale locale;
        setText(locale.standaloneDayName(qtDay(day), QLocale::NarrowFormat));
        // Narrow names can repeat, as T does for Tuesday and Thursday in English, so assistive
        // tools get the full name.
        setAccessibleName(locale.standaloneDayName(qtDay(day), QLocale::LongFormat));
        setCheckable(true);
        setFixedSize(side, side);
        setFocusPolicy(Qt::TabFocus);
    }

protected:
    // Only the circle takes clicks, not the square's corners. With radius 13 the limit is 169: the
    // point (4, 4) is 81 + 81 = 162 from the centre and hits, (1, 1) with 288 misses.
    bool hitButton(const QPoint& pos) const override
    {
        const QPointF centre = QRectF(rect()).center();
        const QPointF d = QPointF(pos) - centre;
        return d.x() * d.x() + d.y() * d.y() <= (side / 2.0) * (side / 2.0);
    }

    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 0, side, side);
        const bool on = isChecked();
        if (on) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Styles::accent(palette()));
            painter.drawEllipse(circle);
        } else {
            painter.setPen(QPen(Styles::separator(palette()), 1));
            painter.setBrush(Qt::NoBrush);
            // A line is drawn half to each side of its path; the half-pixel inset keeps the
            // outline from being cut at the widget's edge.
            painter.drawEllipse(circle.adjusted(0.5, 0.5, -0.5, -0.5));
        }
        if (hasFocus()) {
            // White inside the accent fill, the ring's colour round a day that is off.
            painter.setPen(QPen(on ? Styles::onAccent() : Styles::focusRing(palette()), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(on ? circle.adjusted(3, 3, -3, -3) : circle.adjusted(1, 1, -1, -1));
        }
        painter.setFont(Styles::font(Styles::TextStyle::caption, QFont::DemiBold));
        painter.setPen(on ? QColor(Qt::white) : Styles::secondary(palette()));
        painter.drawText(circle, Qt::AlignCenter, text());
    }
};

} // namespace

WeekdayPicker::WeekdayPicker(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    for (int day : days()) {
        auto* button = new DayButton(day, this);
        button->setObjectName(QStringLiteral("day%1").arg(day));
        buttons_.append(button);
        row->addWidget(button, 0, Qt::AlignVCenter);
        // Qt has already flipped the button by now. With {2, 3} selected, a click on 3 proposes
        // {2}; if no receiver sets that during the signal, the last call checks button 3 again.
        connect(button, &QAbstractButton::clicked, this, [this, day] {
            QSet<int> next = selection_;
            if (next.contains(day))
                next.remove(day);
            else
                next.insert(day);
            emit selectionEdited(next);
            // The buttons show the selection as it now is, not merely the click.
            setSelection(selection_);
        });
    }
}

QList<int> WeekdayPicker::days(const QLocale& locale)
{
    // Qt counts Monday as 1 and Sunday as 7; here Sunday is 1.
    const int first = locale.firstDayOfWeek() % 7 + 1;
    QList<int> order;
    // Wraps after 7: a week starting on Saturday gives 7, 1, 2 and so on to 6.
    for (int i = 0; i < 7; ++i)
        order.append((first - 1 + i) % 7 + 1);
    return order;
}

// setChecked() does not emit clicked(), so this cannot set off another edit. The number is read
// back from the object name after its three letters.
void WeekdayPicker::setSelection(const QSet<int>& selection)
{
    selection_ = selection;
    for (QAbstractButton* button : std::as_const(buttons_))
        button->setChecked(selection_.contains(button->objectName().mid(3).toInt()));
}

// Null for a number outside 1 to 7.
QAbstractButton* WeekdayPicker::button(int day) const
{
    return findChild<QAbstractButton*>(QStringLiteral("day%1").arg(day));
}

} // namespace quillet
