#include "visible_sayings.h"

#include "ui/kind_names.h"

#include <QCoreApplication>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <optional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether the fields the search text comes from are those of the earlier copy, unchanged.
bool sameSearchFields(const Saying& earlier, const Saying& saying)
{
    return same(earlier.text, saying.text) && same(earlier.credit, saying.credit) && same(earlier.work, saying.work) &&
           same(earlier.note, saying.note) && earlier.kind == saying.kind &&
           earlier.themes.constData() == saying.themes.constData() && earlier.themes.size() == saying.themes.size();
}

// Turkish and Azerbaijani pair the dotted and dotless i in their own way; elsewhere Unicode's
// case folding is the same for every language.
bool foldsByLanguage(const QLocale& locale)
{
    return locale.language() == QLocale::Turkish || locale.language() == QLocale::Azerbaijani;
}

// Writes the text case-folded to out, which has room for as many units: character by character,
// eight ASCII units at a time where it can (this runs over every saying).
void foldInto(QStringView text, QChar* out)
{
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        const __m128i zero = _mm_setzero_si128();
        for (; i + 8 <= size; i += 8) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(block, _mm_set1_epi16(short(0xFF80))), zero);
            if (_mm_movemask_epi8(ascii) != 0xFFFF)
                break;
            const __m128i upper =
                _mm_cmpeq_epi16(_mm_subs_epu16(_mm_sub_epi16(block, _mm_set1_epi16(u'A')), _mm_set1_epi16(25)), zero);
            const __m128i lowered = _mm_add_epi16(block, _mm_and_si128(upper, _mm_set1_epi16(u'a' - u'A')));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), lowered);
        }
        if (i >= size)
            break;
        // Unit by unit up to the end of the block that stopped the quick way (or of the text).
        const qsizetype stop = std::min(size, i + 8);
#else
        const qsizetype stop = size;
#endif
        for (; i < stop; ++i) {
            const char16_t c = in[i];
            if (c < 0x80) {
                out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(in[i + 1])) {
                const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
                out[i] = QChar(QChar::highSurrogate(folded));
                out[++i] = QChar(QChar::lowSurrogate(folded));
            } else {
                out[i] = QChar(char16_t(QChar::toCaseFolded(char32_t(c))));
            }
        }
    }
}

// Appends the text case-folded.
void appendFolded(QString& to, QStringView text)
{
    const qsizetype at = to.size();
    to.resize(at + text.size());
    foldInto(text, to.data() + at);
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
    const QLocale locale;
    if (foldsByLanguage(locale))
        return locale.toLower(text);
    QString result(text.size(), Qt::Uninitialized);
    foldInto(text, result.data());
    return result;
}

SearchTexts::SearchTexts() : kindWords_(kindWords())
{}

void SearchTexts::follow(const QList<Saying>& sayings)
{
    // The same list, shared with the copy kept here: nothing in it can have changed.
    if (starts_.size() == size_t(sayings.size()) + 1 && sayings.constData() == made_.constData())
        return;

    const QLocale locale;
    const bool byLanguage = foldsByLanguage(locale);
    qsizetype units = 0;
    for (const Saying& saying : sayings) {
        units += saying.text.size() + saying.credit.size() + saying.work.size() + saying.note.size() + 4;
        if (saying.kind)
            units += kindWords_[size_t(*saying.kind)].size();
        for (const QString& theme : saying.themes)
            units += theme.size() + 1;
    }
    QString next;
    next.reserve(units);
    std::vector<qsizetype> starts;
    starts.reserve(size_t(sayings.size()) + 1);
    starts.push_back(0);

    // Where each earlier saying was, by id, looked up only once the lists stop running in step.
    std::optional<QHash<QUuid, qsizetype>> earlier;
    qsizetype shift = 0;
    QString joined;
    for (qsizetype i = 0; i < sayings.size(); ++i) {
        const Saying& saying = sayings[i];
        qsizetype was = i + shift;
        if (was >= made_.size() || made_[was].id != saying.id) {
            if (!earlier) {
                earlier.emplace();
                earlier->reserve(made_.size());
                for (qsizetype j = made_.size() - 1; j >= 0; --j)
                    earlier->insert(made_[j].id, j); // the first of two copies under one id wins
            }
            was = earlier->value(saying.id, -1);
            if (was >= 0)
                shift = was - i;
        }
        if (was >= 0 && sameSearchFields(made_[was], saying)) {
            next.append(at(was));
        } else if (byLanguage) {
            join(saying, kindWords_, joined);
            next.append(locale.toLower(joined));
        } else {
            const QChar blank = QLatin1Char(' ');
            appendFolded(next, saying.text);
            next.append(blank);
            appendFolded(next, saying.credit);
            next.append(blank);
            appendFolded(next, saying.work);
            next.append(blank);
            appendFolded(next, saying.note);
            next.append(blank);
            if (saying.kind)
                appendFolded(next, kindWords_[size_t(*saying.kind)]);
            for (const QString& theme : saying.themes) {
                next.append(blank);
                appendFolded(next, theme);
            }
        }
        starts.push_back(next.size());
    }
    made_ = sayings;
    folded_ = std::move(next);
    starts_ = std::move(starts);
}

void SearchTexts::clear()
{
    made_ = QList<Saying>();
    folded_ = QString();
    starts_ = std::vector<qsizetype>();
}

qsizetype SearchTexts::bytes() const
{
    return folded_.capacity() * qsizetype(sizeof(QChar)) + qsizetype(starts_.capacity() * sizeof(qsizetype));
}

QList<Saying> visible(const QList<Saying>& sayings, Filter filter, const QString& search, SearchTexts* texts)
{
    const QString wanted = folded(query(search));
    std::optional<SearchTexts> own;
    if (wanted.isEmpty()) {
        if (texts)
            texts->clear();
    } else {
        if (!texts)
            texts = &own.emplace();
        texts->follow(sayings);
    }
    // Sorting pointers spares moving whole sayings about; the copies are made once, in order.
    std::vector<const Saying*> kept;
    kept.reserve(size_t(sayings.size()));
    for (qsizetype i = 0; i < sayings.size(); ++i) {
        const Saying& saying = sayings[i];
        if (passesFilter(saying, filter) && (wanted.isEmpty() || texts->at(i).contains(wanted)))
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
