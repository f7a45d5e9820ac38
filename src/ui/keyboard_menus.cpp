#include "ui/keyboard_menus.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QPointer>
#include <QTimer>

namespace quillet::KeyboardMenus {

namespace {

bool keyPressedLast = false;

// Notes, for the whole program, whether a key or a pointer's button was pressed last.
class PressWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            keyPressedLast = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            keyPressedLast = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Installed as the application starts, so it has seen the press that opens the first menu.
void watchPresses()
{
    QCoreApplication::instance()->installEventFilter(new PressWatcher(QCoreApplication::instance()));
}

// When its menu shows after a key press, makes its first item active, once the menu is on the
// screen (a screen reader is told of the item as the keys' place).
class FirstItemFromKeys : public QObject {
public:
    explicit FirstItemFromKeys(QMenu* menu) : QObject(menu), menu_(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == menu_ && event->type() == QEvent::Show && lastPressWasKey()) {
            QTimer::singleShot(0, menu_, [menu = QPointer<QMenu>(menu_)] {
                if (!menu || !menu->isVisible() || menu->activeAction())
                    return;
                for (QAction* action : menu->actions()) {
                    if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
                        menu->setActiveAction(action);
                        return;
                    }
                }
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMenu* menu_;
};

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchPresses)

bool lastPressWasKey()
{
    return keyPressedLast;
}

void startOnFirstItemFromKeys(QMenu* menu)
{
    new FirstItemFromKeys(menu);
}

} // namespace quillet::KeyboardMenus
