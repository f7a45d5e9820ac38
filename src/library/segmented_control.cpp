#include "segmented_control.h"

#include "ui/styles.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleOptionButton>

namespace quillet {

namespace {

// A large control's height.
constexpr int segmentHeight = 28;
constexpr int segmentMinimumWidth = 72;
constexpr int segmentPadding = 12;
constexpr double cornerRadius = 6;

QString escaped(QString title)
{
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// One segment: its title on the control's ground, or in white on the accent colour while chosen,
// so the choice stands out at a glance. The control draws the ground and the frame around all.
class Segment : public QPushButton {
public:
    Segment(const QString& title, QWidget* parent) : QPushButton(title, parent)
    {
        setCheckable(true);
        setAutoDefault(false);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // A Tab stop only once chosen (see the control).
        setFocusPolicy(Qt::ClickFocus);
    }

    QSize sizeHint() const override
    {
        const int width = fontMetrics().horizontalAdvance(text().replace(QLatin1String("&&"), QLatin1String("&")));
        return {std::max(segmentMinimumWidth, width + 2 * segmentPadding), segmentHeight};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF area(rect());
        const bool chosen = isChecked();
        if (chosen || isDown()) {
            // Filled within the control's rounded outline.
            const QRectF outline(-QPointF(pos()), QSizeF(parentWidget()->size()));
            QPainterPath shape;
            shape.addRoundedRect(outline.adjusted(1, 1, -1, -1), cornerRadius - 1, cornerRadius - 1);
            QPainterPath box;
            box.addRect(area);
            const QColor ground = Styles::withAlpha(palette().color(QPalette::WindowText), 0.08);
            const QColor fill = chosen ? Styles::accent(palette()) : ground;
            painter.fillPath(shape.intersected(box), chosen && isDown() ? fill.darker(115) : fill);
        }
        if (hasFocus()) {
            // Inside the segment: white on the accent fill, the ring's colour on the plain one.
            painter.setPen(QPen(chosen ? Styles::onAccent() : Styles::focusRing(palette()), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(area.adjusted(3, 3, -3, -3), 3, 3);
        }
        painter.setPen(chosen ? Styles::onAccent() : palette().color(QPalette::ButtonText));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic | Qt::TextSingleLine, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QString& accessibleName, const QStringList& titles, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this))
{
    setAccessibleName(accessibleName);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    group_->setExclusive(true);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new Segment(escaped(titles[i]), this);
        group_->addButton(segment, i);
        row->addWidget(segment);
    }
    // Tab stops at the chosen segment only, also when the choice was made from code (the arrow
    // keys go from segment to segment); the lines between segments follow the choice.
    connect(group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* segment, bool checked) {
        segment->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
        update();
    });
    if (!titles.isEmpty())
        group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    // The ground and frame of all segments, with a line between two segments that are not chosen.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor line = Styles::withAlpha(palette().color(QPalette::WindowText), 0.25);
    painter.setPen(QPen(line, 1));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawRoundedRect(outline, cornerRadius, cornerRadius);
    const QList<QAbstractButton*> segments = group_->buttons();
    for (int i = 1; i < segments.size(); ++i) {
        if (segments[i - 1]->isChecked() || segments[i]->isChecked())
            continue;
        const double x = segments[i]->geometry().left() + 0.5;
        painter.drawLine(QPointF(x, outline.top() + 5), QPointF(x, outline.bottom() - 5));
    }
}

int SegmentedControl::currentIndex() const
{
    return group_->checkedId();
}

void SegmentedControl::setCurrentIndex(int index)
{
    if (QAbstractButton* segment = group_->button(index))
        segment->setChecked(true);
}

void SegmentedControl::setTitle(int index, const QString& title)
{
    if (QAbstractButton* segment = group_->button(index)) {
        segment->setText(escaped(title));
        segment->setAccessibleName(title);
        segment->updateGeometry();
    }
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return group_->button(index);
}

int SegmentedControl::count() const
{
    return int(group_->buttons().size());
}

} // namespace quillet
