#include "ui/sharing_picker.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace quillet::SharingPicker {

namespace {

// How long the sign that the files were copied stays, in milliseconds.
constexpr int copiedTime = 1500;

// A brief sign under `rect` of `anchor` that the files are on the clipboard.
void showCopied(QWidget* anchor, const QRect& rect)
{
    auto* sign = new QLabel(QCoreApplication::translate("SharingPicker", "Copied"), anchor, Qt::ToolTip);
    sign->setObjectName(QStringLiteral("copiedSign"));
    sign->setTextFormat(Qt::PlainText);
    sign->setAttribute(Qt::WA_DeleteOnClose);
    sign->setMargin(6);
    sign->setForegroundRole(QPalette::ToolTipText);
    sign->setBackgroundRole(QPalette::ToolTipBase);
    sign->setAutoFillBackground(true);
    sign->adjustSize();
    sign->move(anchor->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
    sign->show();
    QTimer::singleShot(copiedTime, sign, &QWidget::close);
}

} // namespace

QMenu* menu(const QStringList& files, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* show = menu->addAction(QCoreApplication::translate("SharingPicker", "Show in Folder"));
    const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath();
    QObject::connect(show, &QAction::triggered, menu, [folder] {
        if (!folder.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
    QAction* copy = menu->addAction(QCoreApplication::translate("SharingPicker", "Copy"));
    copy->setObjectName(QStringLiteral("copy"));
    QObject::connect(copy, &QAction::triggered, menu, [files] {
        QList<QUrl> urls;
        for (const QString& file : files)
            urls.append(QUrl::fromLocalFile(file));
        auto* data = new QMimeData;
        data->setUrls(urls);
        QGuiApplication::clipboard()->setMimeData(data);
    });
    return menu;
}

QMenu* menu(const QString& file, QWidget* parent)
{
    return menu(QStringList{file}, parent);
}

void show(const QStringList& files, QWidget* anchor, const QRect& rect)
{
    QMenu* picker = menu(files, anchor);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // The menu is gone once "Copy" is chosen: a sign under the same place says it was done.
    if (auto* copy = picker->findChild<QAction*>(QStringLiteral("copy")))
        QObject::connect(copy, &QAction::triggered, anchor, [anchor, rect] { showCopied(anchor, rect); });
    picker->popup(anchor->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
}

void show(const QString& file, QWidget* anchor, const QRect& rect)
{
    show(QStringList{file}, anchor, rect);
}

} // namespace quillet::SharingPicker
