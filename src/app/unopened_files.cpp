#include "unopened_files.h"

#include "core/shared_collection.h"

#include <QFileInfo>
#include <QLocale>
#include <QMessageBox>

namespace quillet {

namespace {

// At most this many files are named one by one; the rest are counted.
constexpr qsizetype namedAtMost = 5;

// The name as it is shown: a line of its own, whatever characters it holds.
QString shownName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    for (QChar& c : name) {
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    }
    return name;
}

} // namespace

QString UnopenedFiles::sentence(Reason reason)
{
    switch (reason) {
    case Reason::missing:
        return tr("There is no such file.");
    case Reason::notAFile:
        return tr("It is a folder or a device, not a file.");
    case Reason::tooLarge:
        return tr("It is far too large to be a Quillet collection.");
    case Reason::unreadable:
        return tr("It could not be read.");
    case Reason::notACollection:
        return tr("It is not a Quillet collection.");
    case Reason::tooManySayings:
        return tr("It holds more than %1 sayings, the most a collection can hold.")
            .arg(QLocale().toString(qlonglong(SharedCollection::limit)));
    }
    return tr("It could not be read.");
}

QString UnopenedFiles::message() const
{
    if (files_.size() == 1)
        return tr("“%1” could not be opened.").arg(shownName(files_.front().path)) + QStringLiteral("\n\n") +
               sentence(files_.front().reason);
    QString text = tr("These files could not be opened:");
    for (qsizetype i = 0; i < files_.size() && i < namedAtMost; ++i)
        text += QStringLiteral("\n\n“%1”: %2").arg(shownName(files_[i].path), sentence(files_[i].reason));
    if (files_.size() > namedAtMost)
        text += QStringLiteral("\n\n") + tr("And %1 more.").arg(QLocale().toString(files_.size() - namedAtMost));
    return text;
}

QMessageBox* UnopenedFiles::makeWindow() const
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Quillet"), QString(), QMessageBox::Ok);
    box->setObjectName(QStringLiteral("unopenedFiles"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // File names are shown as they are, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setText(message());
    return box;
}

} // namespace quillet
