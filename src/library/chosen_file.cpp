#include "chosen_file.h"

#include "core/logging.h"
#include "core/safe_file.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace quillet::ChosenFile {

QString decode(const QByteArray& bytes)
{
    // Without its mark UTF-16 is never guessed: text in another encoding is read as UTF-8 with
    // replacement characters rather than as nonsense.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
                             QStringConverter::Flag::Default);
        return utf16.decode(bytes.sliced(2));
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Default);
    return utf8.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
}

std::optional<Contents> read(const QString& path)
{
    const SafeFile::ReadResult file = SafeFile::read(path);
    if (!file.ok()) {
        qCCritical(lcApp, "Reading the file %s failed: %s", qUtf8Printable(path), qUtf8Printable(file.error));
        return std::nullopt;
    }
    if (std::optional<SharedCollection> collection = SharedCollection::fromData(file.bytes))
        return Contents(std::move(*collection));
    return Contents(Text{decode(file.bytes), QFileInfo(path).fileName()});
}

} // namespace quillet::ChosenFile
