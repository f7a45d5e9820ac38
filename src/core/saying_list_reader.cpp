#include "saying_list_reader.h"

#include "clock.h"
#include "date.h"
#include "uuid_text.h"

#include <QHash>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillet::SayingListReader {

namespace {

// The deepest nesting of lists and objects that QJsonDocument accepts.
constexpr int maxDepth = 1024;

enum class Type : quint8 { absent, null, boolean, number, string, array, object };

// One value as found in the bytes: strings and arrays are kept as spans and decoded only when
// a record uses them.
struct Value {
    Type type = Type::absent;
    bool boolean = false;
    bool escaped = false;    // a string with a backslash in it
    bool allStrings = false; // an array whose every element is a string
    double number = 0;
    const char* begin = nullptr; // a string's content between its quotes; an array from '[' to past ']'
    const char* end = nullptr;

    bool present() const { return type != Type::absent && type != Type::null; }
};

enum Field {
    fId,
    fText,
    fCredit,
    fSource,
    fKind,
    fWork,
    fLink,
    fThemes,
    fNote,
    fRating,
    fIsResting,
    fAddedAt,
    fModifiedAt,
    fLastShownAt,
    fTimesShown,
    fCollectionID,
    fieldCount
};

int fieldOf(QByteArrayView key)
{
    const auto is = [&key](const char* name) { return std::memcmp(key.data(), name, size_t(key.size())) == 0; };
    switch (key.size()) {
    case 2:
        return is("id") ? fId : -1;
    case 4:
        switch (key[0]) {
        case 't':
            return is("text") ? fText : -1;
        case 'k':
            return is("kind") ? fKind : -1;
        case 'w':
            return is("work") ? fWork : -1;
        case 'l':
            return is("link") ? fLink : -1;
        case 'n':
            return is("note") ? fNote : -1;
        }
        return -1;
    case 6:
        switch (key[0]) {
        case 'c':
            return is("credit") ? fCredit : -1;
        case 's':
            return is("source") ? fSource : -1;
        case 't':
            return is("themes") ? fThemes : -1;
        case 'r':
            return is("rating") ? fRating : -1;
        }
        return -1;
    case 7:
        return is("addedAt") ? fAddedAt : -1;
    case 9:
        return is("isResting") ? fIsResting : -1;
    case 10:
        return is("modifiedAt") ? fModifiedAt : is("timesShown") ? fTimesShown : -1;
    case 11:
        return is("lastShownAt") ? fLastShownAt : -1;
    case 12:
        return is("collectionID") ? fCollectionID : -1;
    }
    return -1;
}

// Bytes a string may hold as they are: every ASCII byte but the quote and the backslash.
// (QJsonDocument takes raw control characters in strings, NUL included.)
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x80; ++c)
        table[size_t(c)] = c != '"' && c != '\\';
    return table;
}();

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of each hex digit; -1 for every other byte. (A table: ids are random digits and
// letters, which defeat branch prediction.)
constexpr std::array<signed char, 256> hexDigits = [] {
    std::array<signed char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = c >= '0' && c <= '9'   ? c - '0'
                           : c >= 'a' && c <= 'f' ? c - 'a' + 10
                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                  : -1;
    return table;
}();

int hexValue(char c)
{
    return hexDigits[static_cast<unsigned char>(c)];
}

// Four hex digits, or -1.
int hex4(const char* p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int digit = hexValue(p[i]);
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The length of the well-formed UTF-8 sequence at p (lead byte 0x80 or above), or 0: no
// overlong forms, no encoded surrogates, nothing above U+10FFFF.
int utf8Length(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = p[0];
    const auto cont = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xC2 && c <= 0xDF)
        return cont(1) ? 2 : 0;
    if (c == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (c == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Decodes a string's content that holds escapes (already checked to be well formed).
QString unescaped(const char* begin, const char* end)
{
    QString result(end - begin, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(result.data());
    char16_t* const start = out;
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* const stop = reinterpret_cast<const unsigned char*>(end);
    while (p < stop) {
        const unsigned char c = *p;
        if (c == '\\') {
            const unsigned char e = p[1];
            p += 2;
            switch (e) {
            case 'b':
                *out++ = u'\b';
                break;
            case 'f':
                *out++ = u'\f';
                break;
            case 'n':
                *out++ = u'\n';
                break;
            case 'r':
                *out++ = u'\r';
                break;
            case 't':
                *out++ = u'\t';
                break;
            case 'u': {
                const int unit = hex4(reinterpret_cast<const char*>(p));
                p += 4;
                if (unit >= 0xD800 && unit <= 0xDBFF && stop - p >= 6 && p[0] == '\\' && p[1] == 'u') {
                    const int low = hex4(reinterpret_cast<const char*>(p + 2));
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        *out++ = char16_t(unit);
                        *out++ = char16_t(low);
                        p += 6;
                        break;
                    }
                }
                // A surrogate without its other half is no character.
                *out++ = unit >= 0xD800 && unit <= 0xDFFF ? u'\uFFFD' : char16_t(unit);
                break;
            }
            default:
                *out++ = char16_t(e); // \" \\ \/ and, as QJsonDocument reads it, any other
            }
        } else if (c < 0x80) {
            *out++ = c;
            ++p;
        } else if (c < 0xE0) {
            *out++ = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
            p += 2;
        } else if (c < 0xF0) {
            *out++ = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
            p += 3;
        } else {
            const char32_t scalar = ((c & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F);
            *out++ = char16_t(0xD800 + ((scalar - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((scalar - 0x10000) & 0x3FF));
            p += 4;
        }
    }
    result.truncate(out - start);
    return result;
}

QString stringOf(const Value& value)
{
    if (value.escaped)
        return unescaped(value.begin, value.end);
    return QString::fromUtf8(value.begin, value.end - value.begin);
}

// A whole number that fits a 64-bit signed integer, as json::toInteger takes it.
std::optional<qint64> integerOf(const Value& value)
{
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

class Parser {
public:
    Parser(QByteArrayView bytes) : p_(bytes.data()), begin_(bytes.data()), end_(bytes.data() + bytes.size()) {}

    std::optional<QList<Saying>> document(Form form, QString* error);

private:
    bool fail(const char* what)
    {
        if (syntaxError_.isEmpty())
            syntaxError_ = QStringLiteral("%1 at byte %2.").arg(QLatin1String(what)).arg(p_ - begin_);
        return false;
    }

    void skipSpace()
    {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool expect(char c, const char* what)
    {
        skipSpace();
        if (p_ >= end_ || *p_ != c)
            return fail(what);
        ++p_;
        return true;
    }

    bool string(Value& value);
    bool number(Value& value);
    bool literal(const char* word, Value& value);
    bool value(Value& value, int depth);
    bool array(Value& value, int depth);
    bool object(int depth);
    int key(bool* ok, QString* name = nullptr);
    bool sayingList(int depth, QList<Saying>* out, QString* recordError);
    bool saying(int depth, Saying* out, QString* recordError);
    bool decode(const std::array<Value, fieldCount>& fields, Saying* out, QString* recordError);
    QStringList themesOf(const Value& value);
    QString shared(const Value& value);

    const char* p_;
    const char* const begin_;
    const char* const end_;
    QString syntaxError_;
    // Repeated credits, works and theme lists share one copy in memory.
    QHash<QByteArrayView, QString> strings_;
    QHash<QByteArrayView, QStringList> themeLists_;
};

bool Parser::string(Value& value)
{
    ++p_; // the opening quote
    value.begin = p_;
    value.escaped = false;
    const auto* const end = reinterpret_cast<const unsigned char*>(end_);
    for (;;) {
        const auto* p = reinterpret_cast<const unsigned char*>(p_);
#ifdef __SSE2__
        // Sixteen plain bytes at a time: no quote, backslash or non-ASCII byte among them.
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (end - p >= 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, quote), _mm_cmpeq_epi8(chunk, backslash)), chunk);
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                p += __builtin_ctz(unsigned(mask));
                break;
            }
            p += 16;
        }
#endif
        while (p < end && plainBytes[*p])
            ++p;
        p_ = reinterpret_cast<const char*>(p);
        if (p >= end)
            return fail("Unterminated string");
        if (*p == '"') {
            value.end = p_;
            value.type = Type::string;
            ++p_;
            return true;
        }
        if (*p == '\\') {
            value.escaped = true;
            if (p + 1 >= end)
                return fail("Unterminated string");
            const unsigned char escape = p[1];
            if (escape == 'u') {
                if (end - p < 6 || hex4(reinterpret_cast<const char*>(p + 2)) < 0)
                    return fail("Invalid escape sequence");
                p_ += 6;
            } else {
                // As QJsonDocument reads it: any other byte after a backslash stands for itself,
                // as a Latin-1 character.
                p_ += 2;
            }
            continue;
        }
        const int length = utf8Length(p, end);
        if (length == 0)
            return fail("Invalid UTF-8 in a string");
        p_ += length;
    }
}

bool Parser::number(Value& value)
{
    // The grammar QJsonDocument scans: digits may be missing before or after the point.
    const char* const start = p_;
    if (p_ < end_ && *p_ == '-')
        ++p_;
    if (p_ < end_ && *p_ == '0') {
        ++p_;
    } else {
        while (p_ < end_ && isDigit(*p_))
            ++p_;
    }
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        while (p_ < end_ && isDigit(*p_))
            ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-'))
            ++p_;
        while (p_ < end_ && isDigit(*p_))
            ++p_;
    }
    // Out of range (too large, or too small to be anything but zero) is refused too.
    const auto [end, status] = std::from_chars(start, p_, value.number);
    if (p_ == start || status != std::errc() || end != p_ || !std::isfinite(value.number)) {
        p_ = start;
        return fail("Illegal number");
    }
    value.type = Type::number;
    return true;
}

bool Parser::literal(const char* word, Value& value)
{
    const auto length = std::strlen(word);
    if (size_t(end_ - p_) < length || std::memcmp(p_, word, length) != 0)
        return fail("Illegal value");
    p_ += length;
    if (word[0] == 'n') {
        value.type = Type::null;
    } else {
        value.type = Type::boolean;
        value.boolean = word[0] == 't';
    }
    return true;
}

bool Parser::value(Value& value, int depth)
{
    skipSpace();
    if (p_ >= end_)
        return fail("Value expected");
    switch (*p_) {
    case '"':
        return string(value);
    case '[':
        return array(value, depth + 1);
    case '{':
        value.type = Type::object;
        return object(depth + 1);
    case 't':
        return literal("true", value);
    case 'f':
        return literal("false", value);
    case 'n':
        return literal("null", value);
    default:
        return number(value);
    }
}

bool Parser::array(Value& value, int depth)
{
    if (depth > maxDepth)
        return fail("Too deeply nested");
    value.begin = p_;
    value.allStrings = true;
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
        ++p_;
    } else {
        for (;;) {
            Value element;
            if (!this->value(element, depth))
                return false;
            value.allStrings = value.allStrings && element.type == Type::string;
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (!expect(']', "Unterminated list"))
                return false;
            break;
        }
    }
    value.end = p_;
    value.type = Type::array;
    return true;
}

// The key at p_ (after white space) and its colon: the field it names, or -1 for another key.
int Parser::key(bool* ok, QString* name)
{
    *ok = false;
    skipSpace();
    if (p_ >= end_ || *p_ != '"') {
        fail("Unterminated object");
        return -1;
    }
    Value text;
    if (!string(text) || !expect(':', "Missing name separator"))
        return -1;
    *ok = true;
    if (name)
        *name = stringOf(text);
    if (!text.escaped)
        return fieldOf(QByteArrayView(text.begin, text.end - text.begin));
    return fieldOf(unescaped(text.begin, text.end).toUtf8());
}

bool Parser::object(int depth)
{
    if (depth > maxDepth)
        return fail("Too deeply nested");
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
        ++p_;
        return true;
    }
    for (;;) {
        bool ok = false;
        key(&ok);
        Value ignored;
        if (!ok || !value(ignored, depth))
            return false;
        skipSpace();
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            continue;
        }
        return expect('}', "Unterminated object");
    }
}

bool Parser::saying(int depth, Saying* out, QString* recordError)
{
    std::array<Value, fieldCount> fields;
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == '}') {
        ++p_;
    } else {
        for (;;) {
            bool ok = false;
            const int field = key(&ok);
            if (!ok)
                return false;
            // A key given twice counts with its last value.
            Value ignored;
            if (!value(field >= 0 ? fields[size_t(field)] : ignored, depth))
                return false;
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (!expect('}', "Unterminated object"))
                return false;
            break;
        }
    }
    if (out)
        decode(fields, out, recordError);
    return true;
}

QString Parser::shared(const Value& value)
{
    if (value.escaped)
        return unescaped(value.begin, value.end);
    const QByteArrayView raw(value.begin, value.end - value.begin);
    auto it = strings_.find(raw);
    if (it == strings_.end())
        it = strings_.insert(raw, QString::fromUtf8(raw));
    return *it;
}

QStringList Parser::themesOf(const Value& value)
{
    const QByteArrayView raw(value.begin, value.end - value.begin);
    if (const auto it = themeLists_.constFind(raw); it != themeLists_.cend())
        return *it;
    // The span was checked already: a list of strings, with nothing but white space and
    // commas between them.
    QStringList themes;
    const char* p = value.begin + 1;
    while (p < value.end) {
        if (*p != '"') {
            ++p;
            continue;
        }
        Value theme;
        theme.begin = ++p;
        while (*p != '"') {
            if (*p == '\\') {
                theme.escaped = true;
                ++p;
            }
            ++p;
        }
        theme.end = p++;
        themes.append(shared(theme));
    }
    themeLists_.insert(raw, themes);
    return themes;
}

bool Parser::decode(const std::array<Value, fieldCount>& fields, Saying* out, QString* recordError)
{
    // The same rules, in the same order, as Saying::fromJson.
    const auto wrongType = [recordError](const char* key, const char* expected) {
        *recordError =
            QStringLiteral("The value of \"%1\" is not %2.").arg(QLatin1String(key), QLatin1String(expected));
        return false;
    };
    const auto stringField = [&](Field field, const char* key, QString* target, bool share) {
        const Value& value = fields[field];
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
        if (!id)
            return wrongType("id", "an identifier");
    }
    if (!stringField(fText, "text", &saying.text, false))
        return false;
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
    if (fields[fCollectionID].present()) {
        QString collectionID;
        if (!stringField(fCollectionID, "collectionID", &collectionID, true))
            return false;
        saying.collectionID = collectionID;
    }
    saying.id = id ? *id : QUuid::createUuid();
    saying.addedAt = addedAt ? *addedAt : clock::now();
    *out = std::move(saying);
    return true;
}

// A list at p_ whose every element must be a saying. Only a syntax error stops the reading: a
// record that does not decode is noted in recordError, and the rest is still checked.
bool Parser::sayingList(int depth, QList<Saying>* out, QString* recordError)
{
    if (depth > maxDepth)
        return fail("Too deeply nested");
    ++p_;
    skipSpace();
    if (p_ < end_ && *p_ == ']') {
        ++p_;
        return true;
    }
    for (;;) {
        skipSpace();
        if (p_ < end_ && *p_ == '{') {
            Saying saying;
            const bool building = recordError->isEmpty();
            if (!this->saying(depth + 1, building ? &saying : nullptr, recordError))
                return false;
            if (building && recordError->isEmpty())
                out->append(std::move(saying));
        } else {
            Value other;
            if (!value(other, depth))
                return false;
            if (recordError->isEmpty())
                *recordError = QStringLiteral("An entry of the list is not a saying.");
        }
        skipSpace();
        if (p_ < end_ && *p_ == ',') {
            ++p_;
            continue;
        }
        return expect(']', "Unterminated list");
    }
}

std::optional<QList<Saying>> Parser::document(Form form, QString* error)
{
    const auto failed = [error](const QString& why) -> std::optional<QList<Saying>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A byte-order mark is skipped at the very start only, as QJsonDocument does.
    if (end_ - p_ >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0)
        p_ += 3;
    skipSpace();
    QList<Saying> sayings;
    QString recordError;
    bool isList = false;
    // Room for the records of a file as we write it, so that the list never moves while it grows;
    // the spare room is given back at the end, its pages never touched.
    sayings.reserve((end_ - p_) / 128);
    if (p_ < end_ && *p_ == '[') {
        isList = true;
        if (!sayingList(1, &sayings, &recordError))
            return failed(syntaxError_);
    } else if (p_ < end_ && *p_ == '{') {
        // The wrapped form: the last "sayings" key holds the list; other keys are ignored.
        ++p_;
        skipSpace();
        bool more = true;
        if (p_ < end_ && *p_ == '}') {
            ++p_;
            more = false;
        }
        while (more) {
            bool ok = false;
            QString name;
            key(&ok, &name);
            if (!ok)
                return failed(syntaxError_);
            const bool isSayings = name == QLatin1String("sayings");
            skipSpace();
            if (isSayings && form == Form::listOrWrapped && p_ < end_ && *p_ == '[') {
                isList = true;
                sayings.clear();
                recordError.clear();
                if (!sayingList(2, &sayings, &recordError))
                    return failed(syntaxError_);
            } else {
                Value ignored;
                if (!value(ignored, 1))
                    return failed(syntaxError_);
                if (isSayings)
                    isList = false;
            }
            skipSpace();
            if (p_ < end_ && *p_ == ',') {
                ++p_;
                continue;
            }
            if (!expect('}', "Unterminated object"))
                return failed(syntaxError_);
            more = false;
        }
    } else {
        fail("Illegal value");
        return failed(syntaxError_);
    }
    skipSpace();
    if (p_ != end_) {
        fail("Garbage at the end of the document");
        return failed(syntaxError_);
    }
    if (!isList)
        return failed(QStringLiteral("The file does not hold a list."));
    if (!recordError.isEmpty())
        return failed(recordError);
    sayings.squeeze();
    return sayings;
}

} // namespace

std::optional<QList<Saying>> read(QByteArrayView bytes, Form form, QString* error)
{
    return Parser(bytes).document(form, error);
}

} // namespace quillet::SayingListReader
