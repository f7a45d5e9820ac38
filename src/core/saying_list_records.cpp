// The typed rules that turn the values of one record into a saying.

#include "saying_list_values.h"

#include "clock.h"
#include "date.h"
#include "uuid_text.h"

#include <algorithm>
#include <cmath>

namespace quillet::SayingListReader::detail {

namespace {

// A whole number that fits a 64-bit signed integer, as json::toInteger takes it.
std::optional<qint64> integerOf(const Value& value)
{
    // The limit is 2^63, which a double holds exactly while 2^63 - 1 would round up to it. So the
    // upper bound is refused with >= while -2^63 itself still fits. The cast below is undefined
    // outside this range, so the checks must come first. They also refuse infinity, and NaN
    // because it never equals its own floor. 3.0 gives 3; 3.5 gives nothing.
    constexpr double limit = 9223372036854775808.0;
    const double number = value.number;
    if (value.type != Type::number || number != std::floor(number) || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

// The bytes of an unescaped ASCII string as UTF-16, for the short texts of ids and dates.
template <typename Use>
auto withShortText(const Value& value, Use use)
{
    // Up to 40 plain ASCII bytes are widened on the stack, which spares a QString for each id and
    // date. A longer, escaped or non-ASCII text goes through stringOf() instead. In each case the
    // view lives only until use() returns, so the callable must not hand it back or keep it.
    constexpr qsizetype room = 40;
    const qsizetype length = value.end - value.begin;
    if (value.escaped || length > room)
        return use(QStringView(stringOf(value)));
    char16_t units[room];
    for (qsizetype i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(value.begin[i]);
        if (c >= 0x80)
            return use(QStringView(stringOf(value)));
        units[i] = c;
    }
    return use(QStringView(units, length));
}

// Empty when the text is no identifier. Any length but 36 and any escaped text is left to
// uuidFromText(), so the fast path below need only know the one layout.
std::optional<QUuid> uuidOf(const Value& value)
{
    // 8-4-4-4-12 hex digits in either case, as uuidFromText() takes them, read straight.
    if (value.escaped || value.end - value.begin != 36)
        return withShortText(value, [](QStringView text) { return uuidFromText(text); });
    uchar bytes[16];
    int at = 0;
    for (int i = 0; i < 36; i += 2) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (value.begin[i] != '-')
                return std::nullopt;
            // With i at 8, this makes it 7 and the loop's step of 2 makes it 9, the first digit
            // after the dash. The index shifts by one at each dash, so the later dashes are met
            // exactly at 13, 18 and 23, and the last pair is read at 34.
            --i; // the pair starts right after the dash
            continue;
        }
        const int high = hexValue(value.begin[i]);
        const int low = hexValue(value.begin[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes[at++] = uchar(high * 16 + low);
    }
    return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16));
}

std::optional<Date> dateOf(const Value& value)
{
    return withShortText(value, [](QStringView text) { return fromIso8601(text); });
}

} // namespace

// The cache key is a view of the raw bytes, not a copy, so the bytes being read must outlive this
// decoder. A text with escapes is decoded anew each time and never enters the cache.
QString RecordDecoder::shared(const Value& value)
{
    if (value.escaped)
        return unescaped(value.begin, value.end);
    const QByteArrayView raw(value.begin, value.end - value.begin);
    auto it = strings_.find(raw);
    if (it == strings_.end())
        it = strings_.insert(raw, QString::fromUtf8(raw));
    return *it;
}

QStringList RecordDecoder::themesOf(const Value& value)
{
    // The key is the whole span with its brackets, so a list spaced differently gets an entry of
    // its own. Like the keys of shared(), it points into the input.
    const QByteArrayView raw(value.begin, value.end - value.begin);
    if (const auto it = themeLists_.constFind(raw); it != themeLists_.cend())
        return *it;
    // The span was checked already: a list of strings, with nothing but white space and
    // commas between them.
    QStringList themes;
    const char* p = value.begin + 1;
    while (p < value.end) {
        // Brackets, commas and white space are all skipped here, so an empty list falls through
        // with no themes.
        if (*p != '"') {
            ++p;
            continue;
        }
        Value theme;
        theme.begin = ++p;
        while (*p != '"') {
            // The byte after a backslash is stepped over unread, so the quote in a\"b does not end
            // the theme.
            if (*p == '\\') {
                theme.escaped = true;
                ++p;
            }
            ++p;
        }
        theme.end = p++;
        // Going through shared() lets different lists that name the same theme hold one copy of
        // its text.
        themes.append(shared(theme));
    }
    themeLists_.insert(raw, themes);
    return themes;
}

// The first rule that fails decides the message, so moving a check changes which error a record
// with several faults reports. The saying is built aside and moved to out only at the end, so a
// refused record leaves out as it was.
bool RecordDecoder::decode(const std::array<Value, fieldCount>& fields, Saying* out, QString* recordError)
{
    // The same rules, in the same order, as Saying::fromJson.
    const auto wrongType = [recordError](const char* key, const char* expected) {
        *recordError =
            QStringLiteral("The value of \"%1\" is not %2.").arg(QLatin1String(key), QLatin1String(expected));
        // The result is false in every case, so a caller can set the message and refuse the record
        // in one return.
        return false;
    };
    const auto stringField = [&](Field field, const char* key, QString* target, bool share) {
        const Value& value = fields[field];
        // A missing key and an explicit null are treated alike: the target keeps its default and
        // the record goes on.
        if (!value.present())
            return true;
        if (value.type != Type::string)
            return wrongType(key, "a string");
        *target = share ? shared(value) : stringOf(value);
        return true;
    };
    const auto dateField = [&](Field field, const char* key, std::optional<Date>* target) {
        const Value& value = fields[field];
        if (!value.present())
            return true;
        if (value.type == Type::string) {
            *target = dateOf(value);
            if (*target)
                return true;
        }
        // Reached both by a value that is no string and by a string that dateOf() cannot read.
        return wrongType(key, "a date");
    };
    const auto integerField = [&](Field field, const char* key, std::optional<qint64>* target) {
        const Value& value = fields[field];
        if (!value.present())
            return true;
        *target = integerOf(value);
        return target->has_value() || wrongType(key, "a whole number");
    };

    Saying saying;
    std::optional<QUuid> id;
    if (fields[fId].present()) {
        if (fields[fId].type == Type::string)
            id = uuidOf(fields[fId]);
        // An id that is there but unreadable fails the record; only a missing or null one is
        // replaced by a new id further down.
        if (!id)
            return wrongType("id", "an identifier");
    }
    if (!stringField(fText, "text", &saying.text, false))
        return false;
    // stringField() lets a missing text pass, so it is refused here. An empty string counts as
    // present and is accepted.
    if (!fields[fText].present()) {
        *recordError = QStringLiteral("The saying has no \"text\".");
        return false;
    }
    // The older "source" stands in for the credit only when "credit" is missing.
    if (fields[fCredit].present() ? !stringField(fCredit, "credit", &saying.credit, true)
                                  : !stringField(fSource, "source", &saying.credit, true))
        return false;
    QString kind;
    if (!stringField(fKind, "kind", &kind, true))
        return false;
    // Without this check a missing kind would be looked up as an empty text instead of staying at
    // its default.
    if (fields[fKind].present())
        saying.kind = kindFromRawValue(kind);
    if (!stringField(fWork, "work", &saying.work, true) || !stringField(fLink, "link", &saying.link, false))
        return false;
    if (fields[fThemes].present()) {
        if (fields[fThemes].type != Type::array || !fields[fThemes].allStrings)
            return wrongType("themes", "a list of strings");
        saying.themes = themesOf(fields[fThemes]);
    }
    if (!stringField(fNote, "note", &saying.note, false))
        return false;
    std::optional<qint64> rating;
    if (!integerField(fRating, "rating", &rating))
        return false;
    // Clamped while still 64 bits wide, so a huge number cannot wrap when narrowed to int:
    // 5000000000 gives 5, -2 gives 0, and a missing rating gives 0. A fraction such as 4.5 has
    // already failed the record.
    saying.rating = int(std::clamp<qint64>(rating.value_or(0), 0, 5));
    if (fields[fIsResting].present()) {
        if (fields[fIsResting].type != Type::boolean)
            return wrongType("isResting", "true or false");
        saying.isResting = fields[fIsResting].boolean;
    }
    std::optional<Date> addedAt;
    if (!dateField(fAddedAt, "addedAt", &addedAt) || !dateField(fModifiedAt, "modifiedAt", &saying.modifiedAt) ||
        !dateField(fLastShownAt, "lastShownAt", &saying.lastShownAt))
        return false;
    std::optional<qint64> timesShown;
    if (!integerField(fTimesShown, "timesShown", &timesShown))
        return false;
    saying.timesShown = timesShown.value_or(0);
    // Set only when present, since an unset collectionID differs from an empty one:
    // SayingMerge::duplicates() passes over sayings that have it set.
    if (fields[fCollectionID].present()) {
        QString collectionID;
        if (!stringField(fCollectionID, "collectionID", &collectionID, true))
            return false;
        saying.collectionID = collectionID;
    }
    // A record without an id gets a new one at each reading, so reading the same bytes twice gives
    // sayings with different ids.
    saying.id = id ? *id : QUuid::createUuid();
    saying.addedAt = addedAt ? *addedAt : clock::now();
    *out = std::move(saying);
    return true;
}

// A list at p_ whose every element must be a saying. Only a syntax error stops the reading: a

} // namespace quillet::SayingListReader::detail
