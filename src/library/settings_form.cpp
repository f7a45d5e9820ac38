/*
 * Builds the widgets of the settings pane from a few shared parts and passes schedule edits to the
 * model. The functions create widgets without a parent; a widget gets its owner when it is added
 * to a layout that is installed on another widget, so each result must be placed in one. ChoiceRow
 * joins a radio button with a caption and turns clicks on the caption into clicks on the button.
 */
#include "library/settings_form.h"

#include "core/clock.h"
#include "core/saying_model.h"
#include "ui/saying_form_parts.h"
#include "ui/styles.h"
#include "ui/wrapping_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace quillet {

namespace SettingsForm {

// The change runs on the schedule the model hands it, together with the current time, so callers
// need not keep a copy of the schedule.
void edit(SayingModel& model, const std::function<void(Schedule&)>& change)
{
    model.updateSchedule(clock::now(), change);
}

QVBoxLayout* addSection(QVBoxLayout* form, const QString& header)
{
    if (!header.isEmpty()) {
        auto* title = new QLabel(header);
        // Plain text keeps characters such as "<" in a title from being read as markup.
        title->setTextFormat(Qt::PlainText);
        title->setFont(Styles::font(Styles::TextStyle::callout, QFont::DemiBold));
        title->setContentsMargins(4, 8, 0, 0);
        form->addWidget(title);
    }
    auto* panel = new SayingFormParts::Panel;
    // The layout is installed on the panel, so widgets added to the returned layout become the
    // panel's children.
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(12, 10, 12, 10);
    rows->setSpacing(10);
    form->addWidget(panel);
    return rows;
}

QWidget* labelledRow(const QString& label, QWidget* content)
{
    auto* text = new QLabel(label);
    text->setTextFormat(Qt::PlainText);
    // The buddy ties the label to its control: a mnemonic in the label moves the focus to the
    // content.
    text->setBuddy(content);
    return labelledRow(text, content);
}

QWidget* labelledRow(QWidget* label, QWidget* content)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // The label's stretch of 1 takes all the spare width, which pushes the content to the far edge
    // at its own size.
    layout->addWidget(label, 1);
    layout->addWidget(content, 0, Qt::AlignRight | Qt::AlignVCenter);
    return row;
}

WrappingText* caption(const QString& text)
{
    return new WrappingText(text, Styles::font(Styles::TextStyle::caption), &Styles::secondary);
}

// A hidden detail takes no room in the layout, neither its height nor the spacing, so the title
// then stands alone.
QWidget* twoLines(const QString& title, WrappingText* detail)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* top = new QLabel(title);
    top->setTextFormat(Qt::PlainText);
    layout->addWidget(top);
    layout->addWidget(detail);
    return box;
}

} // namespace SettingsForm

ChoiceRow::ChoiceRow(const QString& title, const QString& detail, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    button_ = new QRadioButton(title, this);
    layout->addWidget(button_);
    WrappingText* line = SettingsForm::caption(detail);
    // The detail lines up with the title, past the radio indicator.
    const int indent = style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button_) +
                       style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button_);
    auto* indented = new QHBoxLayout;
    indented->setContentsMargins(indent, 0, 0, 0);
    indented->addWidget(line);
    line->installEventFilter(this);
    layout->addLayout(indented);
    // Lets assistive technology read the detail along with the button, as the caption is a
    // separate widget.
    button_->setAccessibleDescription(detail);
}

// Only the caption has this filter installed, so the watched object is not checked. click() acts
// like a real click, so whoever listens to the button's clicked signal hears of it as well. A
// disabled button ignores the caption too.
bool ChoiceRow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        button_->isEnabled()) {
        button_->click();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillet
