#include "chosen_file.h"

#include "core/logging.h"
#include "core/safe_file.h"

#include <QByteArrayView>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace quillet::ChosenFile {

namespace {

// The bytes as UTF-8 (its mark dropped), or nothing when they are not UTF-8 throughout.
std::optional<QString> utf8(const QByteArray& bytes)
{
    // One mark is dropped here; a second one is text.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The bytes as UTF-16 code units in the given order (an odd last byte left out).
QString utf16(QByteArrayView bytes, bool littleEndian)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto first = uchar(bytes[2 * i]);
        const auto second = uchar(bytes[2 * i + 1]);
        text[i] = QChar(littleEndian ? char16_t(first | second << 8) : char16_t(first << 8 | second));
    }
    return text;
}

// Text a person wrote: every surrogate in a pair, and no control character but tab, the line
// breaks and form feed (a NUL above all: no text file holds one).
bool isText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(unit) || unit == 0xFFFE || unit == 0xFFFF) {
            return false;
        } else if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != 0x0B && unit != 0x0C &&
                   unit != u'\r') {
            return false;
        }
    }
    return true;
}

// The text less the NULs a program may leave at its end (or a stray byte past the last pair).
QString withoutTrailingNuls(QString text)
{
    while (text.endsWith(QChar(0)))
        text.chop(1);
    return text;
}

// UTF-16 without its mark, only when it plausibly is: an even number of bytes that read as text
// in one byte order, most of whose characters lie in the Latin range (spaces, line breaks, Latin
// letters, digits) and so have a zero byte on the same side of each pair. Text in a one-byte
// encoding, or UTF-8 with a stray NUL, never holds that many.
std::optional<QString> utf16WithoutMark(const QByteArray& bytes)
{
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto latinUnits = [](QStringView text) {
        return std::count_if(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x100; });
    };
    const QString little = withoutTrailingNuls(utf16(bytes, true));
    const QString big = withoutTrailingNuls(utf16(bytes, false));
    const QString& likelier = latinUnits(big) > latinUnits(little) ? big : little;
    if (2 * latinUnits(likelier) <= likelier.size() || !isText(likelier))
        return std::nullopt;
    return likelier;
}

} // namespace

std::optional<QString> decode(const QByteArray& bytes)
{
    // UTF-16 by its mark, whose bytes never begin UTF-8.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        const QString text =
            withoutTrailingNuls(utf16(QByteArrayView(bytes).sliced(2), bytes.startsWith("\xFF\xFE")));
        if (!isText(text))
            return std::nullopt;
        return text;
    }
    // UTF-8 first. A NUL byte is no part of a text in it; UTF-16 of Latin letters is full of them.
    if (!bytes.contains('\0')) {
        return utf8(bytes);
    }
    // With NULs, UTF-16 without a mark when it plausibly is; else UTF-8 with NULs a program left
    // in it, which are dropped, so long as the rest is text.
    if (std::optional<QString> text = utf16WithoutMark(bytes))
        return text;
    QByteArray withoutNuls = bytes;
    withoutNuls.removeIf([](char byte) { return byte == '\0'; });
    if (std::optional<QString> text = utf8(withoutNuls); text && isText(*text))
        return text;
    // Anything else would arrive as nonsense: nothing is read from it.
    return std::nullopt;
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
    const std::optional<QString> text = decode(file.bytes);
    return Contents(Text{text.value_or(QString()), QFileInfo(path).fileName(), !text});
}

} // namespace quillet::ChosenFile
