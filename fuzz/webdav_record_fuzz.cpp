// A record file fetched from the server: read without crashing, and a file that reads is
// exactly the file written for its type and payload, or the deletion marker written for its
// type. The input also serves as a type (up to the first NUL byte) and a payload (the rest) to
// write and read back, as a record and as a marker.

#include "fuzz_check.h"

#include "sync/webdav_protocol.h"

#include <QRegularExpression>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    static const QRegularExpression typePattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{1,64}")));

    QString why;
    if (const std::optional<webdav::RecordFile> file = webdav::decodeRecordFile(input, &why)) {
        FUZZ_CHECK(typePattern.match(file->type).hasMatch());
        if (file->deleted) {
            FUZZ_CHECK(file->payload.isEmpty());
            FUZZ_CHECK(webdav::encodeDeletionFile(file->type, file->generation) == input);
        } else {
            FUZZ_CHECK(webdav::encodeRecordFile(file->type, file->payload, file->generation) == input);
        }
    } else {
        FUZZ_CHECK(!why.isEmpty());
    }

    const qsizetype split = input.indexOf('\0');
    if (split < 0)
        return 0;
    const QString type = QString::fromLatin1(input.left(split));
    const QByteArray payload = input.mid(split + 1);
    const QByteArray written = webdav::encodeRecordFile(type, payload);
    if (!typePattern.match(type).hasMatch() || written.size() > webdav::recordFileLimit)
        return 0;
    const std::optional<webdav::RecordFile> read = webdav::decodeRecordFile(written, &why);
    FUZZ_CHECK(read.has_value());
    FUZZ_CHECK(read->type == type);
    FUZZ_CHECK(read->payload == payload);
    FUZZ_CHECK(!read->deleted);
    const std::optional<webdav::RecordFile> marker = webdav::decodeRecordFile(webdav::encodeDeletionFile(type), &why);
    FUZZ_CHECK(marker.has_value());
    FUZZ_CHECK(marker->deleted);
    FUZZ_CHECK(marker->type == type);
    return 0;
}
