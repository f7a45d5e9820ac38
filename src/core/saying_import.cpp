#include "saying_import.h"

#include "saying_key_set.h"
#include "saying_list_reader.h"
#include "saying_import_readers.h"
#include "text_classes.h"

#include <algorithm>

namespace quillet::SayingImport {

namespace {

// Text saved on another system reads as if it had been saved here: CR LF and lone CR line ends
// become line feeds, and a byte-order mark at the start goes. White space and line breaks at
// both ends go too. A clippings file can hold tens of megabytes, and copies of that size cost
// more than the reading itself: the text is copied only when it holds a CR, and then once.
struct Normalised {
    QString changed;  // the text with its line ends changed, when it held a CR
    QStringView view; // the text to read: the caller's text or the changed one

    QString toString(const QString& original) const
    {
        if (!changed.isNull())
            return changed;
        return view.size() == original.size() ? original : view.toString();
    }
};

Normalised normalisedAndTrimmed(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) == QChar(0xFEFF))
        ++start;
    // CR is among the trimmed characters, so trimming first cuts the same ends.
    const QStringView rest = text::trimmedView(QStringView(text).sliced(start), text::isWhiteSpaceOrLineBreak);
    if (!rest.contains(u'\r'))
        return Normalised{QString(), rest};
    // One pass: QString::replace() of a two-character text is quadratic in Qt 6.4.
    QString result(rest.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const first = out;
    for (qsizetype i = 0; i < rest.size();) {
        qsizetype cr = rest.indexOf(u'\r', i);
        if (cr < 0)
            cr = rest.size();
        out = std::copy(rest.utf16() + i, rest.utf16() + cr, out);
        if (cr == rest.size())
            break;
        *out++ = u'\n';
        i = cr + 1;
        if (i < rest.size() && rest[i] == u'\n')
            ++i;
    }
    result.truncate(out - first);
    Normalised normalised{std::move(result), QStringView()};
    normalised.view = normalised.changed;
    return normalised;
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
    const Normalised normalised = normalisedAndTrimmed(text);
    const QStringView trimmed = normalised.view;
    if (trimmed.isEmpty())
        return {};
    if (trimmed.startsWith(u'[') || trimmed.startsWith(u'{')) {
        if (std::optional<QList<SayingDraft>> list = detail::json(normalised.toString(text)))
            return *list;
    }
    if (std::optional<QList<SayingDraft>> list = detail::kindle(trimmed))
        return *list;
    const QString whole = normalised.toString(text);
    if (std::optional<QList<SayingDraft>> list = detail::csv(whole))
        return *list;
    return detail::plain(whole);
}

std::optional<QList<SayingDraft>> quilletFile(const QString& text)
{
    return detail::json(normalisedAndTrimmed(text).toString(text));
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
