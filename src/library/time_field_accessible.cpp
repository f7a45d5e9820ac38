#include "library/time_field_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTimeEdit>

#include <mutex>

namespace quillet {

namespace {

// A spin box without a number value: a time of day is no number a screen reader could speak.
// Its name comes from the label that names it, its value is the text it shows, and its text
// field is its child.
class TimeFieldAccessible : public QAccessibleWidget {
public:
    explicit TimeFieldAccessible(QTimeEdit* field) : QAccessibleWidget(field, QAccessible::SpinBox) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return static_cast<QTimeEdit*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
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
