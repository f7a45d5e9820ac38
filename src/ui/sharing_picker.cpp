#include "ui/sharing_picker.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

namespace quillet::SharingPicker {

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
    picker->popup(anchor->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
}

void show(const QString& file, QWidget* anchor, const QRect& rect)
{
    show(QStringList{file}, anchor, rect);
}

} // namespace quillet::SharingPicker
