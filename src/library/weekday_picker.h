#pragma once

#include <QAbstractButton>
#include <QList>
#include <QLocale>
#include <QSet>
#include <QWidget>

namespace quillet {

// The row of seven day buttons, in the locale's week order from its first day. Weekday numbers
// are 1 = Sunday to 7 = Saturday. Showing a selection emits nothing; a click on a day emits the
// selection with that day switched.
class WeekdayPicker : public QWidget {
    Q_OBJECT

public:
    explicit WeekdayPicker(QWidget* parent = nullptr);

    // The weekday numbers in row order: Sunday first where the week starts on Sunday, Monday
    // first where it starts on Monday.
    static QList<int> days(const QLocale& locale = QLocale());

    QSet<int> selection() const { return selection_; }
    void setSelection(const QSet<int>& selection);

    // The button of a weekday number.
    QAbstractButton* button(int day) const;

signals:
    void selectionEdited(const QSet<int>& selection);

private:
    QSet<int> selection_;
    QList<QAbstractButton*> buttons_;
};

} // namespace quillet
