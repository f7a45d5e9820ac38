/*
 * A click pulls the list from one callable and hands it to another, so the files are worked out at
 * that moment and an empty list ends the matter.
 */
#include "library/share_files_button.h"

#include "ui/symbols.h"
#include "ui/sharing_picker.h"

#include <QIcon>
#include <QPixmap>

namespace quillet {

ShareFilesButton::ShareFilesButton(const QString& title, Files files, QWidget* parent)
    : QPushButton(parent), files_(std::move(files))
{
    QString escaped = title;
    // Qt takes a single & in a button's text as a shortcut marker, so each is doubled: "Tom & Ann"
    // is set as "Tom && Ann" and shows one &.
    escaped.replace(QLatin1Char('&'), QLatin1String("&&"));
    setText(escaped);
    const qreal ratio = devicePixelRatioF();
    setIcon(QIcon(QPixmap::fromImage(Symbols::image(QStringLiteral("square.and.arrow.up"), QSizeF(14, 14),
                                                    palette().color(QPalette::ButtonText), ratio))));
    setDefault(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    picker_ = [](const QStringList& files, QWidget* anchor) { SharingPicker::show(files, anchor, anchor->rect()); };
    connect(this, &QPushButton::clicked, this, &ShareFilesButton::share);
}

void ShareFilesButton::share()
{
    if (!files_)
        return;
    const QStringList files = files_();
    if (files.isEmpty())
        return;
    if (picker_)
        picker_(files, this);
}

} // namespace quillet
