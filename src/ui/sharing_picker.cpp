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

QMenu* menu(const QString& file, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    QAction* show = menu->addAction(QCoreApplication::translate("SharingPicker", "Show in Folder"));
    QObject::connect(show, &QAction::triggered, menu, [file] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absolutePath()));
    });
    QAction* copy = menu->addAction(QCoreApplication::translate("SharingPicker", "Copy"));
    QObject::connect(copy, &QAction::triggered, menu, [file] {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file)});
        QGuiApplication::clipboard()->setMimeData(data);
    });
    return menu;
}

void show(const QString& file, QWidget* anchor, const QRect& rect)
{
    QMenu* picker = menu(file, anchor);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->popup(anchor->mapToGlobal(rect.bottomLeft() + QPoint(0, 1)));
}

} // namespace quillet::SharingPicker
