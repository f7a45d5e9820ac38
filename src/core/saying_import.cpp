#include "saying_import.h"

#include "json.h"
#include "saying_import_readers.h"
#include "text_classes.h"

#include <QJsonArray>
#include <QSet>

namespace quillet::SayingImport {

namespace {

// Text saved on another system reads as if it had been saved here: CR LF and lone CR line ends
// become line feeds, and a byte-order mark at the start goes.
QString normalised(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QChar(0xFEFF))
        ++start;
    QString result = text.mid(start);
    if (result.contains(u'\r')) {
        result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        result.replace(u'\r', u'\n');
    }
    return result;
}

std::optional<QList<Saying>> sayingList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray array = value.toArray();
    QList<Saying> sayings;
    sayings.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<Saying> saying = Saying::fromJson(element.toObject(), json::DateCoding::iso8601);
        if (!saying)
            return std::nullopt;
        sayings.append(std::move(*saying));
    }
    return sayings;
}

} // namespace

namespace detail {

std::optional<QList<SayingDraft>> json(const QString& text)
{
    const std::optional<QJsonValue> document = json::parse(text.toUtf8());
    if (!document)
        return std::nullopt;
    std::optional<QList<Saying>> sayings = sayingList(*document);
    // The wrapped form: an object whose "sayings" holds the list; other keys are ignored.
    if (!sayings && document->isObject())
        sayings = sayingList(document->toObject().value(QLatin1String("sayings")));
    if (!sayings)
        return std::nullopt;
    QList<SayingDraft> drafts;
    drafts.reserve(sayings->size());
    for (const Saying& saying : *sayings)
        drafts.append(SayingDraft(saying));
    return drafts;
}

} // namespace detail

QList<SayingDraft> drafts(const QString& text)
{
    const QString trimmed = text::trimmed(normalised(text));
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(u'[') || trimmed.startsWith(u'{')) {
        if (std::optional<QList<SayingDraft>> list = detail::json(trimmed))
            return *list;
    }
    if (std::optional<QList<SayingDraft>> list = detail::kindle(trimmed))
        return *list;
    if (std::optional<QList<SayingDraft>> list = detail::csv(trimmed))
        return *list;
    return detail::plain(trimmed);
}

std::optional<QList<SayingDraft>> quilletFile(const QString& text)
{
    return detail::json(text::trimmed(normalised(text)));
}

Plan plan(const QList<SayingDraft>& drafts, const QList<Saying>& existing)
{
    QSet<QString> keys;
    keys.reserve(existing.size() + drafts.size());
    for (const Saying& saying : existing)
        keys.insert(key(saying.text));
    Plan result;
    int withText = 0;
    for (const SayingDraft& draft : drafts) {
        if (!draft.hasText())
            continue;
        ++withText;
        const QString draftKey = key(draft.text);
        if (keys.contains(draftKey))
            continue;
        keys.insert(draftKey);
        result.newDrafts.append(draft);
    }
    result.alreadyThere = withText - int(result.newDrafts.size());
    return result;
}

} // namespace quillet::SayingImport
