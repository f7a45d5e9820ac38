#include "json.h"

#include "uuid_text.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace quillet::json {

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
        if (!element.isString())
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<Date> toDate(const QJsonValue& value, DateCoding coding)
{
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

ObjectReader::ObjectReader(const QJsonObject& object) : object_(object) {}

bool ObjectReader::has(QStringView key) const
{
    const auto it = object_.constFind(key);
    return it != object_.constEnd() && !it->isNull();
}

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

std::optional<Date> ObjectReader::date(QStringView key, DateCoding coding)
{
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
    if (!failed())
        error_ = reason.isEmpty() ? QStringLiteral("The record is not valid.") : reason;
}

namespace {

class Writer {
public:
    Writer(Layout layout, Slashes slashes) : pretty_(layout == Layout::pretty), escapeSlashes_(slashes == Slashes::escaped) {}

    void value(const QJsonValue& v, int depth)
    {
        switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            out_ += "null";
            break;
        case QJsonValue::Bool:
            out_ += v.toBool() ? "true" : "false";
            break;
        case QJsonValue::Double:
            number(v.toDouble());
            break;
        case QJsonValue::String:
            string(v.toString());
            break;
        case QJsonValue::Array:
            array(v.toArray(), depth);
            break;
        case QJsonValue::Object:
            object(v.toObject(), depth);
            break;
        }
    }

    QByteArray result() const { return out_; }

private:
    void newline(int depth)
    {
        if (!pretty_)
            return;
        out_ += '\n';
        out_.append(QByteArray(depth * 2, ' '));
    }

    void number(double d)
    {
        if (!std::isfinite(d)) {
            out_ += "null";
            return;
        }
        constexpr double exactLimit = 9007199254740992.0; // 2^53
        if (d == std::floor(d) && std::fabs(d) <= exactLimit) {
            out_ += QByteArray::number(static_cast<qint64>(d));
            return;
        }
        char buffer[64];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
        if (ec == std::errc())
            out_.append(buffer, end - buffer);
        else
            out_ += QByteArray::number(d, 'g', 17);
    }

    void string(const QString& s)
    {
        QString escaped;
        escaped.reserve(s.size() + 2);
        escaped += u'"';
        for (const QChar c : s) {
            const char16_t u = c.unicode();
            switch (u) {
            case u'"': escaped += QLatin1String("\\\""); break;
            case u'\\': escaped += QLatin1String("\\\\"); break;
            case u'\n': escaped += QLatin1String("\\n"); break;
            case u'\r': escaped += QLatin1String("\\r"); break;
            case u'\t': escaped += QLatin1String("\\t"); break;
            case u'\b': escaped += QLatin1String("\\b"); break;
            case u'\f': escaped += QLatin1String("\\f"); break;
            case u'/': escaped += escapeSlashes_ ? QLatin1String("\\/") : QLatin1String("/"); break;
            default:
                if (u < 0x20)
                    escaped += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
                else
                    escaped += c;
                break;
            }
        }
        escaped += u'"';
        out_ += escaped.toUtf8();
    }

    void array(const QJsonArray& a, int depth)
    {
        if (a.isEmpty()) {
            out_ += "[]";
            return;
        }
        out_ += '[';
        bool first = true;
        for (const QJsonValue& element : a) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            value(element, depth + 1);
        }
        newline(depth);
        out_ += ']';
    }

    void object(const QJsonObject& o, int depth)
    {
        if (o.isEmpty()) {
            out_ += "{}";
            return;
        }
        QStringList keys = o.keys();
        std::sort(keys.begin(), keys.end());
        out_ += '{';
        bool first = true;
        for (const QString& key : keys) {
            if (!first)
                out_ += ',';
            first = false;
            newline(depth + 1);
            string(key);
            out_ += pretty_ ? " : " : ":";
            value(o.value(key), depth + 1);
        }
        newline(depth);
        out_ += '}';
    }

    QByteArray out_;
    bool pretty_;
    bool escapeSlashes_;
};

} // namespace

QByteArray write(const QJsonValue& value, Layout layout, Slashes slashes)
{
    Writer writer(layout, slashes);
    writer.value(value, 0);
    return writer.result();
}

QByteArray write(const QJsonObject& object, Layout layout, Slashes slashes)
{
    return write(QJsonValue(object), layout, slashes);
}

QByteArray write(const QJsonArray& array, Layout layout, Slashes slashes)
{
    return write(QJsonValue(array), layout, slashes);
}

std::optional<QJsonValue> parse(const QByteArray& bytes, QString* error)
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

} // namespace quillet::json
