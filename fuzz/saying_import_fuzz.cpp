// The import readers (our JSON list, e-reader clippings, CSV, plain text) and the import plan.

#include "fuzz_check.h"

#include "core/saying_import.h"
#include "core/text_classes.h"

#include <algorithm>

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const QList<SayingDraft> drafts = SayingImport::drafts(text);

    // Line ends written by another system read the same.
    if (!text.contains(u'\r')) {
        FUZZ_CHECK(SayingImport::drafts(QString(text).replace(u'\n', QStringLiteral("\r\n"))) == drafts);
        FUZZ_CHECK(SayingImport::drafts(QString(text).replace(u'\n', u'\r')) == drafts);
    }

    // The plan sorts every draft once: new, already there, or blank.
    QList<Saying> existing;
    for (qsizetype i = 0; i < drafts.size(); i += 3) {
        Saying saying;
        saying.text = drafts.at(i).text;
        existing.append(saying);
    }
    for (const QList<Saying>& known : {QList<Saying>(), existing}) {
        const SayingImport::Plan plan = SayingImport::plan(drafts, known);
        const qsizetype blank = std::count_if(
            drafts.begin(), drafts.end(), [](const SayingDraft& draft) { return text::trimmed(draft.text).isEmpty(); });
        FUZZ_CHECK(plan.newDrafts.size() + plan.alreadyThere + blank == drafts.size());
        // Planning again with the new ones added finds nothing new.
        QList<Saying> after = known;
        for (const SayingDraft& draft : plan.newDrafts) {
            Saying saying;
            saying.text = draft.text;
            after.append(saying);
        }
        FUZZ_CHECK(SayingImport::plan(drafts, after).newDrafts.isEmpty());
    }
    return 0;
}
