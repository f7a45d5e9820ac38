/*
 * Builds the menus whose items call the AppDelegate, quit the application, close the window or
 * edit the focused field. make() ties a bar to one window; addShortcuts() builds the same bar,
 * hides it and lends its keyed items to the window, so an item added in make() reaches both kinds
 * of window. The edit items look for the focused field when they are triggered, not when the menu
 * is built.
 */
#include "main_menu.h"

#include "app/app_delegate.h"

#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace quillet {

namespace {

// Sends an edit command to whatever text field has the focus.
void edit(const char* slot)
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused)
        return;
    // These three classes share no base that declares the edit slots, so the slot is called by
    // name. The class check comes first because another widget might not have a slot of that name.
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) ||
        qobject_cast<QPlainTextEdit*>(focused))
        QMetaObject::invokeMethod(focused, slot);
}

} // namespace

QMenuBar* MainMenu::make(AppDelegate& target, QWidget* window)
{
    // The window is the parent, so the bar and its menus go when the window goes.
    auto* bar = new QMenuBar(window);

    QMenu* app = bar->addMenu(QStringLiteral("Quillet"));
    app->addAction(QCoreApplication::translate("MainMenu", "About Quillet"), &target, &AppDelegate::showAbout);
    app->addSeparator();
    app->addAction(QCoreApplication::translate("MainMenu", "Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                   &target, &AppDelegate::showSettings);
    app->addSeparator();
    // Quitting needs its own item: main() turns off ending with the last closed window.
    app->addAction(QCoreApplication::translate("MainMenu", "Quit Quillet"), QKeySequence(Qt::CTRL | Qt::Key_Q), qApp,
                   &QCoreApplication::quit);

    QMenu* editMenu = bar->addMenu(QCoreApplication::translate("MainMenu", "Edit"));
    editMenu->addAction(QCoreApplication::translate("MainMenu", "Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                        [] { edit("undo"); });
    editMenu->addAction(QCoreApplication::translate("MainMenu", "Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                        [] { edit("redo"); });
    editMenu->addSeparator();
    editMenu->addAction(QCoreApplication::translate("MainMenu", "Cut"), QKeySequence(Qt::CTRL | Qt::Key_X),
                        [] { edit("cut"); });
    editMenu->addAction(QCoreApplication::translate("MainMenu", "Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                        [] { edit("copy"); });
    editMenu->addAction(QCoreApplication::translate("MainMenu", "Paste"), QKeySequence(Qt::CTRL | Qt::Key_V),
                        [] { edit("paste"); });
    editMenu->addAction(QCoreApplication::translate("MainMenu", "Select All"), QKeySequence(Qt::CTRL | Qt::Key_A),
                        [] { edit("selectAll"); });

    QMenu* windowMenu = bar->addMenu(QCoreApplication::translate("MainMenu", "Window"));
    // Bound to the window given, so the key closes that window and not another.
    windowMenu->addAction(QCoreApplication::translate("MainMenu", "Close"), QKeySequence(Qt::CTRL | Qt::Key_W), window,
                          &QWidget::close);
    return bar;
}

void MainMenu::addShortcuts(AppDelegate& target, QWidget* window)
{
    // The menus stay, hidden, as the owners of their items; the window holds those with a key.
    QMenuBar* bar = make(target, window);
    // The keys of items in a hidden menu bar do not fire by themselves, which is why they are
    // added to the window below.
    bar->hide();
    for (QAction* top : bar->actions()) {
        // menu() is not null here because make() puts only menus at the top level; a plain action
        // added there would need a check.
        for (QAction* item : top->menu()->actions()) {
            // Settings, with Ctrl+comma, is added; About and the separators have no key and are
            // passed over.
            if (!item->shortcut().isEmpty())
                window->addAction(item);
        }
    }
}

} // namespace quillet
