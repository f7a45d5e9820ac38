#include "ui/sharing_picker.h"

#include "ui/keyboard_menus.h"

#include <QAction>
#include <QClipboard>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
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

// Tells, over the window of `parent`, that the folder could not be opened, and where it is.
void tellNotOpened(QWidget* parent, const QString& folder)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("SharingPicker", "Show in Folder"),
                                QCoreApplication::translate("SharingPicker", "The folder could not be opened."),
                                QMessageBox::Ok, parent ? parent->window() : nullptr);
    box->setObjectName(QStringLiteral("folderNotOpened"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(
        QCoreApplication::translate("SharingPicker", "No file manager could show it. The file is in %1.")
            .arg(QDir::toNativeSeparators(folder)));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

// Opens the folder in the file manager. The desktop's opener is run directly, not through
// QDesktopServices, which counts an opener that started as a success even when no file manager
// answered it; without one, QDesktopServices is asked.
void openFolder(const QString& folder, QPointer<QWidget> parent)
{
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            tellNotOpened(parent, folder);
        return;
    }
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({folder});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, &QProcess::finished, process, [process, folder, parent](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            tellNotOpened(parent, folder);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, folder, parent](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            tellNotOpened(parent, folder);
            process->deleteLater();
        }
    });
    process->start();
}

} // namespace

QMenu* menu(const QStringList& files, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    KeyboardMenus::startOnFirstItemFromKeys(menu);
    QAction* show = menu->addAction(QCoreApplication::translate("SharingPicker", "Show in Folder"));
    const QString folder = files.isEmpty() ? QString() : QFileInfo(files.first()).absolutePath();
    QObject::connect(show, &QAction::triggered, menu, [folder, parent = QPointer<QWidget>(parent)] {
        if (!folder.isEmpty())
            openFolder(folder, parent);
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
