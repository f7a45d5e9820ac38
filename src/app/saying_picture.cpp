/*
 * Turns a saying's card into encoded bytes in memory and hands them to the clipboard, a file the
 * user picks, or the sharing picker. Each route calls picture() first and stops if it gives
 * nothing, so no dialog opens and no file is written for a card that failed to render. No state is
 * kept between calls.
 */
#include "saying_picture.h"

#include "platform/beep.h"
#include "core/logging.h"
#include "ui/file_dialogs.h"
#include "ui/saying_picture_card.h"
#include "platform/share_folder.h"
#include "ui/sharing_picker.h"

#include "core/safe_file.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QMimeData>
#include <QStandardPaths>
#include <QWidget>

namespace quillet::SayingPicture {

std::optional<QByteArray> picture(const Saying& saying, const char* format, int quality)
{
    const QImage image = SayingPictureCard(saying).render(2);
    if (image.isNull())
        return std::nullopt;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // An encoder can report success through the buffer, so the byte count is checked too; callers
    // never get an engaged but empty result.
    if (!image.save(&buffer, format, quality) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void copy(const Saying& saying)
{
    const auto png = picture(saying, "PNG");
    if (!png)
        return;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), *png);
    // The clipboard takes ownership of data, so it must not be deleted or reused here.
    QGuiApplication::clipboard()->setMimeData(data);
}

std::optional<QString> askWhereToSave(const QString& proposedName)
{
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QCoreApplication::translate("SayingPicture", "Save Picture"));
    dialog.setMimeTypeFilters({QStringLiteral("image/png")});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.setDirectory(dialogStartFolder(QStandardPaths::PicturesLocation));
    dialog.selectFile(proposedName);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.raise();
    dialog.activateWindow();
    return chosenFile(dialog);
}

void save(const Saying& saying)
{
    // Passing the function as the panel picks the two-argument overload, which does the work;
    // another panel can stand in for the dialog.
    save(saying, askWhereToSave);
}

void save(const Saying& saying, const SavePanel& panel)
{
    const auto png = picture(saying, "PNG");
    if (!png)
        return;
    const auto path = panel(SayingPictureCard::fileName(saying));
    if (!path)
        return;
    QString error;
    // Saved where the user chose, for whoever they mean to show it to.
    if (!SafeFile::write(*path, *png, &error, SafeFile::Access::usual)) {
        qCCritical(lcApp, "Saving the picture failed: %s", qUtf8Printable(error));
        beep();
    }
}

QString shareFolderName()
{
    return QStringLiteral("Shared pictures");
}

void share(const Saying& saying)
{
    const auto jpeg = picture(saying, "JPG", 90);
    if (!jpeg)
        return;
    // Looked up before the folder is made, so nothing is written when there is no window to anchor
    // to.
    QWidget* anchor = popoverView();
    if (!anchor)
        return;

    QString error;
    const auto folder = makePrivateShareFolder(shareFolderName(), &error);
    QString file;
    if (folder) {
        QString name = SayingPictureCard::fileName(saying);
        // Swaps the last three characters to match the JPEG bytes: "a.png" becomes "a.jpg". This
        // relies on fileName() ending in a three-letter extension.
        name.replace(name.size() - 3, 3, QStringLiteral("jpg"));
        file = *folder + QLatin1Char('/') + name;
    }
    // Without a folder the write is skipped and file stays empty; error then comes from the folder
    // step.
    if (!folder || !SafeFile::write(file, *jpeg, &error)) {
        qCCritical(lcApp, "Making the picture to share failed: %s", qUtf8Printable(error));
        beep();
        return;
    }

    // Under the menu button at the top right of the popover.
    const QRect bounds = anchor->rect();
    // QRect::right() is left + width - 1, hence the + 1. In a 360 wide anchor the button starts at
    // x = 250 and ends 80 short of the right edge.
    const QRect button(bounds.right() + 1 - 110, bounds.top() + 14, 30, 26);
    SharingPicker::show(file, anchor, button);
}

QWidget* popoverView()
{
    if (QWidget* key = QApplication::activeWindow(); key && key->isVisible())
        return key;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && QLatin1String(window->metaObject()->className()).contains(QLatin1String("Popover")))
            return window;
    }
    return nullptr;
}

} // namespace quillet::SayingPicture
