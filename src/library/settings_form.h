#pragma once

// The pieces the settings pane is built from: sections in rounded boxes, labelled rows, caption
// lines, two-line choices, and the one way its controls change the schedule.

#include "core/schedule.h"

#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace quillet {

class SayingModel;
class WrappingText;

namespace SettingsForm {

// Changes one thing of the schedule now; the model ignores an edit that changes nothing.
void edit(SayingModel& model, const std::function<void(Schedule&)>& change);

// A section: the header (when not empty) above a rounded box; gives the box's row layout.
QVBoxLayout* addSection(QVBoxLayout* form, const QString& header);

// The label at the leading edge, the content at the trailing edge.
QWidget* labelledRow(const QString& label, QWidget* content);
QWidget* labelledRow(QWidget* label, QWidget* content);

// A text in the caption style and the secondary colour that wraps at the width it is given.
WrappingText* caption(const QString& text);
// The title in the default style and, 2 apart under it, the detail as a caption.
QWidget* twoLines(const QString& title, WrappingText* detail);

} // namespace SettingsForm

// A radio button with its title and, under the title, a caption line of detail; a click on the
// detail chooses it too.
class ChoiceRow : public QWidget {
    Q_OBJECT

public:
    ChoiceRow(const QString& title, const QString& detail, QWidget* parent = nullptr);

    QRadioButton* button() const { return button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRadioButton* button_;
};

} // namespace quillet
