// The syntax of a sayings file, read straight from its bytes; the records' typed rules are in
// saying_list_records.cpp.

#include "saying_list_reader.h"

#include "heap_room.h"
#include "saying_list_values.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillet::SayingListReader {

namespace {

using namespace detail;

// The deepest nesting of lists and objects that QJsonDocument accepts.
constexpr int maxDepth = 1024;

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

    const char* p_;
    const char* const begin_;
    const char* const end_;
    QString syntaxError_;
    RecordDecoder records_;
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
        records_.decode(fields, out, recordError);
    return true;
}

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
    // Room for the records of a file as we write it (about 500 bytes each), so that the list
    // rarely moves while it grows. There is no squeeze at the end: the spare room's pages are
    // never touched, where a squeeze would move every record once more.
    sayings.reserve((end_ - p_) / 384);
    // A list of tens of thousands is a large block of its own: mapped at once, not page by page.
    HeapRoom::prepare(sayings.data(), size_t(sayings.capacity()) * sizeof(Saying));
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
    return sayings;
}

} // namespace

std::optional<QList<Saying>> read(QByteArrayView bytes, Form form, QString* error)
{
    return Parser(bytes).document(form, error);
}

} // namespace quillet::SayingListReader
