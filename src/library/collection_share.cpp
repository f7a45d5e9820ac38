/*
 * Writes a collection as a picture and a data file into one folder and returns the paths that
 * succeeded. files() makes the folder first, then tries each file separately, passing one error
 * string through the helpers for the log.
 */
#include "library/collection_share.h"

#include "library/collection_card.h"

#include "core/logging.h"
#include "core/safe_file.h"
#include "platform/beep.h"
#include "platform/share_folder.h"

#include <QBuffer>

namespace quillet::CollectionShare {

namespace {

// The card encoded as a JPEG at quality 90; none when it cannot be rendered or encoded.
std::optional<QByteArray> cardPicture(const SharedCollection& collection, QString* error)
{
    const QImage image = CollectionCard(collection).render(2);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The tests run in order, so a null image is never given to the encoder, and an encoder that
    // yields no bytes counts as a failure too.
    if (image.isNull() || !image.save(&buffer, "JPG", 90) || bytes.isEmpty()) {
        *error = QStringLiteral("the card could not be drawn");
        return std::nullopt;
    }
    return bytes;
}

bool writeCard(const SharedCollection& collection, const QString& path, QString* error)
{
    const auto jpeg = cardPicture(collection, error);
    return jpeg && SafeFile::write(path, *jpeg, error);
}

} // namespace

QString folderName()
{
    return QStringLiteral("Shared collections");
}

QStringList files(const SharedCollection& collection)
{
    QString error;
    const auto folder = makePrivateShareFolder(folderName(), &error);
    // With no folder there is nowhere to write, so the caller gets an empty list.
    if (!folder) {
        qCCritical(lcApp, "Making the collection to share failed: %s", qUtf8Printable(error));
        beep();
        return {};
    }

    const QString fileName = collection.fileName();
    // The extra 1 takes off the dot: "Calm.quillet" gives the stem "Calm", and so the card
    // "Calm.jpg".
    const QString stem = fileName.chopped(SharedCollection::fileExtension.size() + 1);
    const QString card = *folder + QLatin1Char('/') + stem + QStringLiteral(".jpg");
    const QString file = *folder + QLatin1Char('/') + fileName;

    QStringList written;
    // One failure does not stop the other file. The flag gathers both, so two failures make two
    // log lines but a single beep.
    bool failed = false;
    if (writeCard(collection, card, &error)) {
        written.append(card);
    } else {
        qCCritical(lcApp, "Making the collection's card to share failed: %s", qUtf8Printable(error));
        failed = true;
    }
    if (SafeFile::write(file, collection.data(), &error)) {
        written.append(file);
    } else {
        qCCritical(lcApp, "Making the collection file to share failed: %s", qUtf8Printable(error));
        failed = true;
    }
    if (failed)
        beep();
    return written;
}

} // namespace quillet::CollectionShare
