#include "segmented_control.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>

namespace quillet {

namespace {

// A large control's height.
constexpr int segmentHeight = 28;
constexpr int segmentMinimumWidth = 72;

QString escaped(QString title)
{
    return title.replace(QLatin1Char('&'), QLatin1String("&&"));
}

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
        auto* segment = new QPushButton(escaped(titles[i]), this);
        segment->setCheckable(true);
        segment->setAutoDefault(false);
        segment->setMinimumHeight(segmentHeight);
        segment->setMinimumWidth(segmentMinimumWidth);
        segment->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        group_->addButton(segment, i);
        row->addWidget(segment);
    }
    // The chosen segment in the accent colour, so it stands out from the others at a glance.
    connect(group_, &QButtonGroup::buttonToggled, this, [](QAbstractButton* segment, bool checked) {
        QPalette palette = segment->parentWidget()->palette();
        if (checked) {
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                palette.setColor(group, QPalette::Button, palette.color(group, QPalette::Highlight));
                palette.setColor(group, QPalette::ButtonText, palette.color(group, QPalette::HighlightedText));
            }
        }
        segment->setPalette(palette);
    });
    if (!titles.isEmpty())
        group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &SegmentedControl::activated);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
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
