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
    if (qobject_cast<QLineEdit*>(focused) || qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused))
        QMetaObject::invokeMethod(focused, slot);
}

QString text(const char* source)
{
    return QCoreApplication::translate("MainMenu", source);
}

} // namespace

QMenuBar* MainMenu::make(AppDelegate& target, QWidget* window)
{
    auto* bar = new QMenuBar(window);

    QMenu* app = bar->addMenu(QStringLiteral("Quillet"));
    app->addAction(text("About Quillet"), &target, &AppDelegate::showAbout);
    app->addSeparator();
    app->addAction(text("Settings…"), QKeySequence(Qt::CTRL | Qt::Key_Comma), &target, &AppDelegate::showSettings);
    app->addSeparator();
    app->addAction(text("Quit Quillet"), QKeySequence(Qt::CTRL | Qt::Key_Q), qApp, &QCoreApplication::quit);

    QMenu* editMenu = bar->addMenu(text("Edit"));
    editMenu->addAction(text("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z), [] { edit("undo"); });
    editMenu->addAction(text("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [] { edit("redo"); });
    editMenu->addSeparator();
    editMenu->addAction(text("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X), [] { edit("cut"); });
    editMenu->addAction(text("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), [] { edit("copy"); });
    editMenu->addAction(text("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V), [] { edit("paste"); });
    editMenu->addAction(text("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A), [] { edit("selectAll"); });

    QMenu* windowMenu = bar->addMenu(text("Window"));
    windowMenu->addAction(text("Close"), QKeySequence(Qt::CTRL | Qt::Key_W), window, &QWidget::close);
    return bar;
}

} // namespace quillet
