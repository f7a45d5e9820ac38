// Shared-collection files, and the file names made from their names.

#include "fuzz_check.h"

#include "core/shared_collection.h"
#include "core/text_classes.h"

#include <QChar>

#include <algorithm>

using namespace quillet;

namespace {

// A cut is a start of the text, within the budget, and never ends inside a surrogate pair.
void checkCut(const QString& text, qsizetype budget)
{
    const QString cut = text::cutToUtf8Bytes(text, budget);
    FUZZ_CHECK(text.startsWith(cut));
    FUZZ_CHECK(cut.toUtf8().size() <= std::max<qsizetype>(budget, 0));
    FUZZ_CHECK(cut.isEmpty() || !cut.back().isHighSurrogate() || cut.size() == text.size() ||
               !text.at(cut.size()).isLowSurrogate());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    if (const std::optional<SharedCollection> collection = SharedCollection::fromData(input)) {
        FUZZ_CHECK(!collection->sayings.isEmpty() && collection->sayings.size() <= SharedCollection::limit);
        FUZZ_CHECK(SharedCollection::fromData(collection->data()) == collection);

        const QString fileName = collection->fileName();
        FUZZ_CHECK(fileName.endsWith(QStringLiteral(".quillet")));
        FUZZ_CHECK(fileName.chopped(8).toUtf8().size() <= 200);
        for (const char32_t scalar : text::scalars(fileName))
            FUZZ_CHECK(scalar != U'/' && QChar::category(scalar) != QChar::Other_Control);
        FUZZ_CHECK(collection->id().startsWith(QStringLiteral("added-")));
    }

    // Names of any script keep within their byte budget.
    const QString text = QString::fromUtf8(input);
    SharedCollection named;
    named.name = text;
    FUZZ_CHECK(named.fileName().chopped(8).toUtf8().size() <= 200);
    checkCut(text, size % 64);
    FUZZ_CHECK(text::characters(text).join(QString()) == text);
    FUZZ_CHECK(text::characterCount(text) == text::characters(text).size());
    return 0;
}
