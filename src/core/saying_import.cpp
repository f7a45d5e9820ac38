#include "saying_import.h"

#include "saying_key_set.h"
#include "saying_list_reader.h"
#include "saying_import_readers.h"
#include "text_classes.h"

#include <algorithm>

namespace quillet::SayingImport {

namespace {

// The text without byte-order marks at the start and without white space and line breaks at
// both ends.
QStringView trimmedText(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QChar(0xFEFF))
        ++start;
    return text::trimmedView(QStringView(text).sliced(start), text::isWhiteSpaceOrLineBreak);
}

// Text saved on another system reads as if it had been saved here: CR LF and lone CR line ends
// become line feeds. A clippings file can hold tens of megabytes, and copies of that size cost
// more than the reading itself: the text is copied only when it is not whole or holds a CR,
// and then once. (CR is among the trimmed characters, so trimming first cuts the same ends.)
QString withLineFeeds(QStringView trimmed, const QString& text)
{
    if (!trimmed.contains(u'\r'))
        return trimmed.size() == text.size() ? text : trimmed.toString();
    // One pass: QString::replace() of a two-character text is quadratic in Qt 6.4.
    QString result(trimmed.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const first = out;
    for (qsizetype i = 0; i < trimmed.size();) {
        qsizetype cr = trimmed.indexOf(u'\r', i);
        if (cr < 0)
            cr = trimmed.size();
        out = std::copy(trimmed.utf16() + i, trimmed.utf16() + cr, out);
        if (cr == trimmed.size())
            break;
        *out++ = u'\n';
        i = cr + 1;
        if (i < trimmed.size() && trimmed[i] == u'\n')
            ++i;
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
    const QStringView trimmed = trimmedText(text);
    if (trimmed.isEmpty())
        return {};
    std::optional<QString> whole; // with line feeds, made once when a reader needs it
    const auto withLineFeedsOnce = [&]() -> const QString& {
        if (!whole)
            whole = withLineFeeds(trimmed, text);
        return *whole;
    };
    if (trimmed.startsWith(u'[') || trimmed.startsWith(u'{')) {
        if (std::optional<QList<SayingDraft>> list = detail::json(withLineFeedsOnce()))
            return *list;
    }
    // The clippings reader takes any line ends as they are, as their files are the largest.
    if (std::optional<QList<SayingDraft>> list = detail::kindle(trimmed))
        return *list;
    if (std::optional<QList<SayingDraft>> list = detail::csv(withLineFeedsOnce()))
        return *list;
    return detail::plain(withLineFeedsOnce());
}

std::optional<QList<SayingDraft>> quilletFile(const QString& text)
{
    return detail::json(withLineFeeds(trimmedText(text), text));
}

Plan plan(const QList<SayingDraft>& drafts, const QList<Saying>& existing)
{
    KeySet keys(existing.size() + drafts.size());
    for (const Saying& saying : existing)
        keys.insert(saying.text);
    Plan result;
    int withText = 0;
    for (const SayingDraft& draft : drafts) {
        if (!draft.hasText())
            continue;
        ++withText;
        if (keys.insert(draft.text))
            result.newDrafts.append(draft);
    }
    result.alreadyThere = withText - int(result.newDrafts.size());
    return result;
}

} // namespace quillet::SayingImport
