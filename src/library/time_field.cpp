#include "library/time_field.h"

#include "ui/words.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace quillet {

TimeField::TimeField(QWidget* parent) : QTimeEdit(parent)
{
    setDisplayFormat(Words::timeEditFormat());
}

void TimeField::keyPressEvent(QKeyEvent* event)
{
    // The editor takes typing one part at a time; text typed over more than one part would
    // not read as a time and be dropped. Over the whole text, it goes into the hours instead.
    const QString typed = event->text();
    const bool typing = !typed.isEmpty() && typed.front().isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    const QLineEdit* edit = lineEdit();
    if (typing && edit->hasSelectedText() && edit->selectedText().size() == edit->text().size() &&
        sectionCount() > 1) {
        const Section hours = (displayedSections() & HourSection) ? HourSection : sectionAt(0);
        setSelectedSection(hours);
    }
    QTimeEdit::keyPressEvent(event);
}

} // namespace quillet
