#include "visible_sayings.h"

#include "ui/kind_names.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace quillet::VisibleSayings {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(LibraryView)
};

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

bool passesFilter(const Saying& saying, Filter filter)
{
    switch (filter) {
    case Filter::all:
        return true;
    case Filter::favourites:
        return saying.rating >= 4 && !saying.isResting;
    case Filter::resting:
        return saying.isResting;
    }
    return true;
}

// The kinds' search words, looked up once per listing rather than once per saying.
using KindWords = std::array<QString, 4>;

KindWords kindWords()
{
    KindWords words;
    for (Saying::Kind kind : allKinds())
        words[size_t(kind)] = searchWord(kind);
    return words;
}

// Writes the search text into `text`, reusing its memory.
void join(const Saying& saying, const KindWords& kinds, QString& text)
{
    const QChar blank = QLatin1Char(' ');
    text.resize(0);
    text += saying.text;
    text += blank;
    text += saying.credit;
    text += blank;
    text += saying.work;
    text += blank;
    text += saying.note;
    text += blank;
    if (saying.kind)
        text += kinds[size_t(*saying.kind)];
    for (const QString& theme : saying.themes) {
        text += blank;
        text += theme;
    }
}

// Two strings that share their characters (a copy not changed since), compared in constant time.
bool same(const QString& a, const QString& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

} // namespace

QString query(const QString& search)
{
    qsizetype start = 0;
    qsizetype end = search.size();
    while (start < end && isBlank(search[start]))
        ++start;
    while (end > start && isBlank(search[end - 1]))
        --end;
    return search.mid(start, end - start);
}

QString searchText(const Saying& saying)
{
    QString text;
    join(saying, kindWords(), text);
    return text;
}

QString folded(const QString& text)
{
    // Turkish and Azerbaijani pair the dotted and dotless i in their own way; elsewhere Unicode's
    // case folding is the same for every language.
    const QLocale locale;
    if (locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani)
        return locale.toLower(text);
    // Folded character by character, with a quick way for ASCII: this runs over every saying.
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    const QChar* in = text.constData();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i].unicode();
        if (c < 0x80) {
            out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        } else if (QChar::isHighSurrogate(c) && i + 1 < size && in[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1].unicode()));
            out[i] = QChar(QChar::highSurrogate(folded));
            out[++i] = QChar(QChar::lowSurrogate(folded));
        } else {
            out[i] = QChar(char16_t(QChar::toCaseFolded(char32_t(c))));
        }
    }
    return result;
}

SearchTexts::SearchTexts() : kindWords_(kindWords())
{}

const QString& SearchTexts::of(const Saying& saying)
{
    Entry& entry = entries_[saying.id];
    const bool current = !entry.folded.isNull() && same(entry.text, saying.text) && same(entry.credit, saying.credit) &&
                         same(entry.work, saying.work) && same(entry.note, saying.note) && entry.kind == saying.kind &&
                         entry.themes.constData() == saying.themes.constData() &&
                         entry.themes.size() == saying.themes.size();
    if (!current) {
        entry = Entry{saying.text, saying.credit, saying.work, saying.note, saying.kind, saying.themes, QString()};
        QString text;
        join(saying, kindWords_, text);
        entry.folded = folded(text);
    }
    return entry.folded;
}

void SearchTexts::prepare(qsizetype sayingCount)
{
    if (entries_.size() > 2 * sayingCount + 64)
        entries_.clear();
    entries_.reserve(sayingCount);
}

QList<Saying> visible(const QList<Saying>& sayings, Filter filter, const QString& search, SearchTexts* texts)
{
    const QString wanted = folded(query(search));
    std::optional<SearchTexts> own;
    if (!texts && !wanted.isEmpty())
        texts = &own.emplace();
    if (texts && !wanted.isEmpty())
        texts->prepare(sayings.size());
    // Sorting pointers spares moving whole sayings about; the copies are made once, in order.
    std::vector<const Saying*> kept;
    kept.reserve(size_t(sayings.size()));
    for (const Saying& saying : sayings) {
        if (passesFilter(saying, filter) && (wanted.isEmpty() || texts->of(saying).contains(wanted)))
            kept.push_back(&saying);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Saying* a, const Saying* b) {
        if (a->rating != b->rating)
            return a->rating > b->rating;
        return a->addedAt > b->addedAt;
    });
    QList<Saying> result;
    result.reserve(qsizetype(kept.size()));
    for (const Saying* saying : kept)
        result.append(*saying);
    return result;
}

QString emptyTitle(bool hasSayings, Filter filter)
{
    if (!hasSayings)
        return Text::tr("No sayings yet");
    switch (filter) {
    case Filter::all:
        return Text::tr("Nothing matches");
    case Filter::favourites:
        return Text::tr("No favourites yet");
    case Filter::resting:
        return Text::tr("Nothing is resting");
    }
    return {};
}

QString emptyMessage(bool hasSayings, Filter filter, const QString& search)
{
    if (!hasSayings)
        return Text::tr("Add the first one and it will be here tomorrow morning.");
    if (filter == Filter::all)
        return Text::tr("Try fewer words.");
    if (!query(search).isEmpty())
        return Text::tr("Try fewer words, or look under All.");
    if (filter == Filter::favourites)
        return Text::tr("Give a saying four or five stars and you'll find it here.");
    return Text::tr("A saying you rest stays here until you wake it.");
}

} // namespace quillet::VisibleSayings
