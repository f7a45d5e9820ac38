#include "library/time_field_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QTimeEdit>

#include <mutex>

namespace quillet {

namespace {

// A spin box without a number value: a time of day is no number a screen reader could speak.
// Its name comes from the label that names it, and its value and text are the text it shows, read
// from its text field (which Qt keeps out of the tree), so a reader can read and spell the time.
class TimeFieldAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TimeFieldAccessible(QTimeEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface && edit())
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }

    QString text(int start, int end) const override { return shown().mid(start, end - start); }
    int characterCount() const override { return int(shown().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index == 0 && edit()->hasSelectedText()) {
            *start = edit()->selectionStart();
            *end = *start + int(edit()->selectedText().size());
        }
    }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint& point) const override
    {
        return edit()->cursorPositionAt(edit()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override
    {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QTimeEdit* field() const { return static_cast<QTimeEdit*>(widget()); }
    QLineEdit* edit() const { return field()->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly); }
    QString shown() const { return edit()->displayText(); }
};

QAccessibleInterface* timeFieldFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(QTimeEdit::staticMetaObject.className()))
        if (auto* field = qobject_cast<QTimeEdit*>(object))
            return new TimeFieldAccessible(field);
    return nullptr;
}

} // namespace

void installTimeFieldAccessibility()
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(timeFieldFactory); });
}

} // namespace quillet
