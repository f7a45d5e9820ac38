#include "saying_import.h"

#include "saying_list_reader.h"
#include "saying_import_readers.h"
#include "text_classes.h"

#include <QSet>

namespace quillet::SayingImport {

namespace {

// Text saved on another system reads as if it had been saved here: CR LF and lone CR line ends
// become line feeds, and a byte-order mark at the start goes. White space and line breaks at
// both ends go too. The text is copied once at most (a clippings file can hold tens of
// megabytes, and copies of that size cost more than the reading itself).
QString normalisedAndTrimmed(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QChar(0xFEFF))
        ++start;
    // CR is among the trimmed characters, so trimming first cuts the same ends.
    const QStringView rest = text::trimmedView(QStringView(text).sliced(start), text::isWhiteSpaceOrLineBreak);
    if (!rest.contains(u'\r'))
        return rest.size() == text.size() ? text : rest.toString();
    // One pass: QString::replace() of a two-character text is quadratic in Qt 6.4.
    QString result(rest.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const first = out;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const char16_t c = rest[i].unicode();
        if (c == u'\r') {
            *out++ = u'\n';
            if (i + 1 < rest.size() && rest[i + 1] == u'\n')
                ++i;
        } else {
            *out++ = c;
        }
    }
    result.truncate(out - first);
    return result;
}

} // namespace

namespace detail {

std::optional<QList<SayingDraft>> json(const QString& text)
{
    const std::optional<QList<Saying>> sayings =
        SayingListReader::read(text.toUtf8(), SayingListReader::Form::listOrWrapped);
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
    const QString trimmed = normalisedAndTrimmed(text);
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
    return detail::json(normalisedAndTrimmed(text));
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
