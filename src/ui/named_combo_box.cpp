/*
 * Gives a combo box its own accessibility element, through a factory registered with Qt when the
 * first box is built. When Qt asks for the box's element, the factory wraps it, and the element
 * answers from the live box, keeping no copy of its state.
 */
#include "ui/named_combo_box.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

#include <mutex>

namespace quillet {

namespace {

class NamedComboBoxAccessible : public QAccessibleWidget {
public:
    explicit NamedComboBoxAccessible(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override
    {
        // Only the value is answered here; the name and the other texts come from the general
        // widget element.
        if (t == QAccessible::Value)
            return box()->currentText();
        return QAccessibleWidget::text(t);
    }

    // The list it drops down.
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Compares the objects behind the elements, not the elements' own pointers.
        return child && child->object() == box()->view() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    // Both actions toggle the list: they close it when it shows and open it otherwise.
    void doAction(const QString& name) override
    {
        if (name != showMenuAction() && name != pressAction()) {
            QAccessibleWidget::doAction(name);
        } else if (box()->view()->isVisible()) {
            box()->hidePopup();
        } else {
            box()->showPopup();
        }
    }

private:
    QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

// Null for other classes lets Qt go on to its other factories.
QAccessibleInterface* namedComboBoxFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String(NamedComboBox::staticMetaObject.className()) && object && object->isWidgetType())
        return new NamedComboBoxAccessible(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

NamedComboBox::NamedComboBox(QWidget* parent) : QComboBox(parent)
{
    // Factories are global to the program, so one registration serves later boxes too.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(namedComboBoxFactory); });
}

} // namespace quillet
