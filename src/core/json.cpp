/*
 * Reads JSON strictly and writes it quickly. parse() yields a QJsonValue, repairing lone
 * surrogates on the way; ObjectReader then takes typed values out of an object through the to...()
 * converters and remembers the first failure, so a caller can read a whole record and check once
 * at the end. StreamWriter appends straight to a byte buffer: data_, room_ and used_ describe that
 * buffer, while hasElements_ and afterKey_ track the nesting and decide where commas and line
 * breaks go. The write() functions run a whole value through a StreamWriter and take its bytes.
 */
#include "json.h"

#include "uuid_text.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillet::json {

// This and the converters below check the type first, because Qt's own conversions hand back a
// default such as false or 0 for a value of another type.
std::optional<bool> toBool(const QJsonValue& value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> toInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The range must be settled before the cast, which is undefined for a double that does not
    // fit. -2^63 itself fits and is let through; 2^63 is not, and neither is 1.5.
    if (!std::isfinite(number) || number != std::floor(number) || number < -limit || number >= limit)
        return std::nullopt;
    return static_cast<qint64>(number);
}

std::optional<int> toInt(const QJsonValue& value)
{
    const std::optional<qint64> number = toInteger(value);
    if (!number || *number < std::numeric_limits<int>::min() || *number > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*number);
}

std::optional<double> toNumber(const QJsonValue& value)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        return std::nullopt;
    return value.toDouble();
}

std::optional<QString> toString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<QStringList> toStringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        // One element of the wrong type refuses the whole list; skipping it would shift the places
        // of those after it.
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<QList<int>> toIntList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<int> list;
    const QJsonArray array = value.toArray();
    list.reserve(array.size());
    for (const QJsonValue& element : array) {
        const std::optional<int> number = toInt(element);
        if (!number)
            return std::nullopt;
        list.append(*number);
    }
    return list;
}

std::optional<Date> toDate(const QJsonValue& value, DateCoding coding)
{
    // The coding decides which JSON type is accepted: a number where ISO text is expected is
    // refused, and the other way round.
    switch (coding) {
    case DateCoding::iso8601:
        if (!value.isString())
            return std::nullopt;
        return fromIso8601(value.toString());
    case DateCoding::secondsSince2001:
        if (!value.isDouble())
            return std::nullopt;
        return dateFromStoredSeconds(value.toDouble());
    }
    return std::nullopt;
}

QJsonValue fromDate(Date date, DateCoding coding)
{
    if (coding == DateCoding::iso8601)
        return toIso8601(date);
    return date.seconds;
}

ObjectReader::ObjectReader(const QJsonObject& object) : object_(object)
{}

// A key whose value is null counts as absent, as it does in read().
bool ObjectReader::has(QStringView key) const
{
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull();
}

// The path shared by the typed readers below. An empty result has two meanings: the key is absent
// or null, which is no error, or the value did not convert, which sets error_. Callers tell them
// apart with failed(). After a failure nothing more is looked up, so the message names the first
// bad key.
template <typename T, typename Convert>
std::optional<T> ObjectReader::read(QStringView key, const char* expected, Convert convert)
{
    if (failed())
        return std::nullopt;
    const auto it = object_.constFind(key);
    if (it == object_.constEnd() || it->isNull() || it->isUndefined())
        return std::nullopt;
    std::optional<T> result = convert(*it);
    if (!result)
        error_ = QStringLiteral("The value of \"%1\" is not %2.").arg(key, QLatin1String(expected));
    return result;
}

std::optional<QString> ObjectReader::string(QStringView key)
{
    return read<QString>(key, "a string", toString);
}

std::optional<bool> ObjectReader::boolean(QStringView key)
{
    return read<bool>(key, "true or false", toBool);
}

std::optional<qint64> ObjectReader::integer(QStringView key)
{
    return read<qint64>(key, "a whole number", toInteger);
}

std::optional<int> ObjectReader::int32(QStringView key)
{
    return read<int>(key, "a whole number in range", toInt);
}

std::optional<double> ObjectReader::number(QStringView key)
{
    return read<double>(key, "a number", toNumber);
}

std::optional<QStringList> ObjectReader::strings(QStringView key)
{
    return read<QStringList>(key, "a list of strings", toStringList);
}

std::optional<QList<int>> ObjectReader::ints(QStringView key)
{
    return read<QList<int>>(key, "a list of whole numbers", toIntList);
}

std::optional<Date> ObjectReader::date(QStringView key, DateCoding coding)
{
    // The coding is captured here because read() calls its converter with the value alone.
    return read<Date>(key, "a date", [coding](const QJsonValue& v) { return toDate(v, coding); });
}

std::optional<QUuid> ObjectReader::uuid(QStringView key)
{
    return read<QUuid>(key, "an identifier", [](const QJsonValue& v) -> std::optional<QUuid> {
        if (!v.isString())
            return std::nullopt;
        return uuidFromText(v.toString());
    });
}

std::optional<QJsonObject> ObjectReader::object(QStringView key)
{
    return read<QJsonObject>(key, "an object", [](const QJsonValue& v) -> std::optional<QJsonObject> {
        if (!v.isObject())
            return std::nullopt;
        return v.toObject();
    });
}

std::optional<QJsonArray> ObjectReader::array(QStringView key)
{
    return read<QJsonArray>(key, "a list", [](const QJsonValue& v) -> std::optional<QJsonArray> {
        if (!v.isArray())
            return std::nullopt;
        return v.toArray();
    });
}

void ObjectReader::fail(const QString& reason)
{
    // The first reason stands; later ones are mostly consequences of it. An empty reason is
    // replaced by a general sentence so that error_ still has text.
    if (!failed())
        error_ = reason.isEmpty() ? QStringLiteral("The record is not valid.") : reason;
}

StreamWriter::StreamWriter(Layout layout, Slashes slashes)
    : pretty_(layout == Layout::pretty), escapeSlashes_(slashes == Slashes::escaped)
{}

// Makes the buffer larger and returns the place to write next. With 4000 bytes used of 4096 and
// 200 wanted, the new size is the largest of 4200, 8192 and 4096, so 8192.
char* StreamWriter::grow(qsizetype bytes)
{
    // Doubling keeps the copies of a growing buffer linear in what it holds.
    out_.resize(std::max({used_ + bytes, room_ * 2, qsizetype(4096)}));
    // Resizing may move the buffer, so the pointer is taken afresh; one obtained from room()
    // before this call must not be used after it.
    data_ = out_.data();
    room_ = out_.size();
    return data_ + used_;
}

void StreamWriter::put(const char* bytes, qsizetype size)
{
    // room() only makes space. Whoever writes into it moves used_ on afterwards, and bytes not
    // counted there are overwritten by the next write.
    std::memcpy(room(size), bytes, size_t(size));
    used_ += size;
}

void StreamWriter::newline(qsizetype depth)
{
    if (!pretty_)
        return;
    // One byte for the line break and two spaces for each level.
    char* const o = room(1 + depth * 2);
    o[0] = '\n';
    std::memset(o + 1, ' ', size_t(depth * 2));
    used_ += 1 + depth * 2;
}

// Puts in what must stand before the next key or value. Keys come through here too: in
// {"a":1,"b":2} the comma is written before "b", while the values 1 and 2 find afterKey_ set and
// add nothing. At the top level no container is open, so nothing is written either.
void StreamWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (hasElements_.empty())
        return;
    if (hasElements_.back())
        put(',');
    hasElements_.back() = true;
    // The number of open containers is the depth of their elements: inside one array it is 1, an
    // indent of two spaces.
    newline(qsizetype(hasElements_.size()));
}

void StreamWriter::begin(char opener)
{
    beforeValue();
    put(opener);
    // Pushed only after beforeValue(), which has to see the enclosing container and mark it as
    // having an element.
    hasElements_.push_back(false);
}

// Needs an open container, as the stack is read without a check. The entry is removed before the
// line break so that the closer lines up with the line of its opener. An empty container gets no
// break and stays as [] or {}.
void StreamWriter::end(char closer)
{
    const bool any = hasElements_.back();
    hasElements_.pop_back();
    if (any)
        newline(qsizetype(hasElements_.size()));
    put(closer);
}

void StreamWriter::reserve(qsizetype bytes)
{
    room(bytes);
}

// Cuts off the unused room and hands the buffer over. The size and pointer are cleared with it, so
// the next write allocates a new buffer. The record of open containers is not reset: close them
// before taking the bytes.
QByteArray StreamWriter::take()
{
    out_.truncate(used_);
    used_ = 0;
    data_ = nullptr;
    room_ = 0;
    return std::exchange(out_, QByteArray());
}

void StreamWriter::reuse(QByteArray buffer)
{
    out_ = std::move(buffer);
    // Stretched to its full capacity so that the whole allocation counts as room and is written
    // over before anything new is allocated. The old contents do not matter, since used_ starts at
    // 0.
    out_.resize(out_.capacity());
    data_ = out_.data();
    room_ = out_.size();
    used_ = 0;
}

bool StreamWriter::drainTo(QIODevice& device)
{
    // The buffer counts as empty from here on, even when the write fails, and keeps its room for
    // what follows. Nesting is left alone, so a long document can be drained in parts between two
    // values. A short write is reported as failure.
    const qsizetype size = std::exchange(used_, 0);
    return device.write(data_, size) == size;
}

void StreamWriter::beginArray()
{
    begin('[');
}
void StreamWriter::endArray()
{
    end(']');
}
void StreamWriter::beginObject()
{
    begin('{');
}
void StreamWriter::endObject()
{
    end('}');
}

void StreamWriter::afterKey()
{
    if (pretty_)
        put(" : ", 3);
    else
        put(':');
    // Tells beforeValue() that the coming value belongs to this key and takes neither comma nor
    // line break.
    afterKey_ = true;
}

void StreamWriter::key(QStringView key)
{
    beforeValue();
    escaped(key);
    afterKey();
}

void StreamWriter::key(QLatin1StringView key)
{
    beforeValue();
    escaped(key);
    afterKey();
}

void StreamWriter::string(QStringView text)
{
    beforeValue();
    escaped(text);
}

void StreamWriter::string(QLatin1StringView text)
{
    beforeValue();
    escaped(text);
}

void StreamWriter::escaped(QLatin1StringView text)
{
    // Names, ids and dates: copied as they are when nothing in them needs an escape.
    const bool plain = std::all_of(text.begin(), text.end(), [this](char c) {
        // A byte from 0x80 up fails one of the two bounds whether char is signed or not, so text
        // with accented Latin-1 letters goes through the QString form below and comes out as
        // UTF-8.
        return c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && (c != '/' || !escapeSlashes_);
    });
    if (!plain) {
        escaped(QString(text));
        return;
    }
    char* const o = room(text.size() + 2);
    o[0] = '"';
    std::memcpy(o + 1, text.data(), size_t(text.size()));
    o[text.size() + 1] = '"';
    used_ += text.size() + 2;
}

void StreamWriter::escaped(QStringView text)
{
    // UTF-16 to escaped UTF-8 in one pass straight into the output (a sayings file holds a
    // hundred thousand strings). At most six bytes per unit ("\u001f"), and the two quotes.
    char* const start = room(text.size() * 6 + 2);
    char* o = start;
    *o++ = '"';
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p < end) {
#ifdef __SSE2__
        // Eight units at a time while they are plain ASCII: nothing to escape, one byte each.
        while (end - p >= 8) {
            const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Units of 0x20 to 0x7E (signed compares hold: the range is far from the sign bit).
            const __m128i low = _mm_cmplt_epi16(units, _mm_set1_epi16(0x20));
            // Units from 0x80 to 0x7FFF are caught here; those from 0x8000 up read as negative
            // numbers and are caught by low.
            const __m128i high = _mm_cmpgt_epi16(units, _mm_set1_epi16(0x7E));
            const __m128i quote = _mm_cmpeq_epi16(units, _mm_set1_epi16('"'));
            const __m128i backslash = _mm_cmpeq_epi16(units, _mm_set1_epi16('\\'));
            const __m128i slash =
                _mm_and_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('/')), _mm_set1_epi16(escapeSlashes_ ? -1 : 0));
            const __m128i special =
                _mm_or_si128(_mm_or_si128(low, high), _mm_or_si128(_mm_or_si128(quote, backslash), slash));
            // One special unit sends the group to the code below, which handles a single unit
            // before eight are tried again from the next one.
            if (_mm_movemask_epi8(special) != 0)
                break;
            // Packing narrows the eight units to eight bytes. The same units fill both halves of
            // the result, and only the lower half is stored.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(units, units));
            o += 8;
            p += 8;
        }
        // The fast loop may have used up the text exactly, and the read below would then go past
        // its end.
        if (p >= end)
            break;
#endif
        // Reached for units the fast loop refused, for the last seven or fewer, and for the whole
        // text where SSE2 is absent.
        const char16_t c = *p++;
        if (c < 0x80) {
            // The same test as above, except that 0x7F passes here: JSON does not require an
            // escape for it.
            if (c >= 0x20 && c != u'"' && c != u'\\' && (c != u'/' || !escapeSlashes_)) {
                *o++ = char(c);
                continue;
            }
            *o++ = '\\';
            switch (c) {
            case u'"':
                *o++ = '"';
                break;
            case u'\\':
                *o++ = '\\';
                break;
            case u'/':
                *o++ = '/';
                break;
            case u'\n':
                *o++ = 'n';
                break;
            case u'\r':
                *o++ = 'r';
                break;
            case u'\t':
                *o++ = 't';
                break;
            case u'\b':
                *o++ = 'b';
                break;
            case u'\f':
                *o++ = 'f';
                break;
            default: {
                static constexpr char hex[] = "0123456789abcdef";
                *o++ = 'u';
                *o++ = '0';
                *o++ = '0';
                *o++ = hex[c >> 4];
                *o++ = hex[c & 0xF];
            }
            }
        } else if (c == 0xFEFF) {
            // Qt's reader drops a byte order mark at the start of a string: written as an escape,
            // it reads back wherever it stands.
            std::memcpy(o, "\\ufeff", 6);
            o += 6;
        } else if (c < 0x800) {
            *o++ = char(0xC0 | (c >> 6));
            *o++ = char(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A pair becomes one four-byte character; a lone half becomes "?", as toUtf8() has it.
            if (c <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                // Each half carries ten bits. For D83D DE00 the sum is 0x10000 + 0xF400 + 0x200 =
                // 0x1F600, written as F0 9F 98 80. The low half is consumed here, so the loop does
                // not meet it again as a lone one.
                const char32_t scalar = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
                *o++ = char(0xF0 | (scalar >> 18));
                *o++ = char(0x80 | ((scalar >> 12) & 0x3F));
                *o++ = char(0x80 | ((scalar >> 6) & 0x3F));
                *o++ = char(0x80 | (scalar & 0x3F));
            } else {
                *o++ = '?';
            }
        } else {
            *o++ = char(0xE0 | (c >> 12));
            *o++ = char(0x80 | ((c >> 6) & 0x3F));
            *o++ = char(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    used_ += o - start;
}

void StreamWriter::number(double d)
{
    beforeValue();
    // JSON has no way to write infinity or NaN, so null takes their place; toNumber() refuses that
    // null when it is read back.
    if (!std::isfinite(d)) {
        put("null", 4);
        return;
    }
    constexpr double exactLimit = 9007199254740992.0; // 2^53
    char* const o = room(64);
    // Whole numbers up to 2^53 go out as integers, without an exponent: 1000000.0 becomes 1000000.
    // Others get the shortest text that reads back as the same double, such as 0.1.
    const auto [end, ec] = d == std::floor(d) && std::fabs(d) <= exactLimit
                               ? std::to_chars(o, o + 64, static_cast<qint64>(d))
                               : std::to_chars(o, o + 64, d);
    if (ec == std::errc()) {
        used_ += end - o;
        return;
    }
    // Seventeen significant digits are enough to restore any double exactly.
    const QByteArray fallback = QByteArray::number(d, 'g', 17);
    put(fallback.constData(), fallback.size());
}

void StreamWriter::integer(qint64 number)
{
    beforeValue();
    // The longest value, -2^63, takes 20 characters, so the result needs no error check.
    char* const o = room(24);
    used_ += std::to_chars(o, o + 24, number).ptr - o;
}

void StreamWriter::boolean(bool value)
{
    beforeValue();
    if (value)
        put("true", 4);
    else
        put("false", 5);
}

void StreamWriter::null()
{
    beforeValue();
    put("null", 4);
}

// Walks the value and its children by recursion, passing each part to the writer's own methods,
// which see to commas and indents.
void StreamWriter::value(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        null();
        break;
    case QJsonValue::Bool:
        boolean(v.toBool());
        break;
    case QJsonValue::Double:
        number(v.toDouble());
        break;
    case QJsonValue::String:
        string(v.toString());
        break;
    case QJsonValue::Array: {
        beginArray();
        const QJsonArray array = v.toArray();
        for (const QJsonValue& element : array)
            value(element);
        endArray();
        break;
    }
    case QJsonValue::Object: {
        beginObject();
        const QJsonObject object = v.toObject();
        QStringList keys = object.keys();
        // Keys are put in the order of their UTF-16 units, so equal objects give equal bytes; "B"
        // comes before "a".
        std::sort(keys.begin(), keys.end());
        for (const QString& k : std::as_const(keys)) {
            key(k);
            value(object.value(k));
        }
        endObject();
        break;
    }
    }
}

QByteArray write(const QJsonValue& value, Layout layout, Slashes slashes)
{
    StreamWriter writer(layout, slashes);
    writer.value(value);
    return writer.take();
}

QByteArray write(const QJsonObject& object, Layout layout, Slashes slashes)
{
    return write(QJsonValue(object), layout, slashes);
}

QByteArray write(const QJsonArray& array, Layout layout, Slashes slashes)
{
    return write(QJsonValue(array), layout, slashes);
}

namespace {

// Parses without any repair. The error text is set only on failure, and callers may pass null for
// it.
std::optional<QJsonValue> parseAsIs(const QByteArray& bytes, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (document.isArray())
        return QJsonValue(document.array());
    if (document.isObject())
        return QJsonValue(document.object());
    if (error)
        *error = QStringLiteral("The document is empty.");
    return std::nullopt;
}

// Whether the bytes may hold a surrogate escape ("\\uD800" to "\\uDFFF"): only then is a lone
// surrogate possible, since the reader refuses surrogates coded in UTF-8.
bool mayHoldSurrogateEscape(const QByteArray& bytes)
{
    const char* const data = bytes.constData();
    const qsizetype size = bytes.size();
    // A quick scan that may say yes too often but not too seldom. An escaped backslash followed by
    // ud83d, or a proper pair, also matches; that costs only the walk through the parsed value,
    // which then finds nothing to change.
    for (qsizetype at = bytes.indexOf("\\u"); at >= 0 && at + 3 < size; at = bytes.indexOf("\\u", at + 2)) {
        const char first = data[at + 2];
        const char second = data[at + 3];
        if ((first == 'd' || first == 'D') &&
            ((second >= '8' && second <= '9') || (second >= 'a' && second <= 'f') || (second >= 'A' && second <= 'F')))
            return true;
    }
    return false;
}

// The text with every surrogate that is not half of a pair replaced by U+FFFD.
QString withoutLoneSurrogates(const QString& text, bool& changed)
{
    // Stays null until the first lone surrogate turns up, so text without one is returned as it
    // is, with no copy made. Pairs are stepped over as a whole.
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (result.isNull())
            result = text;
        result[i] = QChar::ReplacementCharacter;
    }
    if (result.isNull())
        return text;
    changed = true;
    return result;
}

// Applies the same repair throughout a value, object keys included. The changed flag is only ever
// raised, so one flag can gather the result of many calls.
QJsonValue withoutLoneSurrogates(const QJsonValue& value, bool& changed)
{
    switch (value.type()) {
    case QJsonValue::String:
        return withoutLoneSurrogates(value.toString(), changed);
    case QJsonValue::Array: {
        QJsonArray array = value.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // A flag for this element alone: with the shared one, a single early change would
            // cause every later element to be replaced too.
            bool elementChanged = false;
            const QJsonValue element = withoutLoneSurrogates(array.at(i), elementChanged);
            if (elementChanged)
                array.replace(i, element);
            changed = changed || elementChanged;
        }
        return array;
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // Built anew because a repaired key cannot be altered in place. parse() drops this copy
        // when nothing changed.
        QJsonObject result;
        for (auto it = object.begin(); it != object.end(); ++it)
            result.insert(withoutLoneSurrogates(it.key(), changed), withoutLoneSurrogates(it.value(), changed));
        return result;
    }
    default:
        return value;
    }
}

} // namespace

std::optional<QJsonValue> parse(const QByteArray& bytes, QString* error)
{
    // Qt keeps an escaped lone surrogate ("\\ud83d") as it is, and writing it out would turn it
    // into "?": read it as U+FFFD, so that what is written back is what was read.
    if (mayHoldSurrogateEscape(bytes)) {
        // The repair works on the parsed value, not the bytes, since only there are escapes
        // resolved and the halves of a pair side by side. If parsing fails, the error is already
        // set and the empty result is passed on.
        std::optional<QJsonValue> value = parseAsIs(bytes, error);
        if (value) {
            bool changed = false;
            const QJsonValue repaired = withoutLoneSurrogates(*value, changed);
            if (changed)
                return repaired;
        }
        return value;
    }
    return parseAsIs(bytes, error);
}

} // namespace quillet::json
