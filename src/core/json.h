#pragma once

#include "date.h"

#include <QByteArray>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>
#include <utility>
#include <vector>

namespace quillet::json {

// How a file codes its dates.
enum class DateCoding {
    iso8601,          // "2024-05-01T07:30:00Z"
    secondsSince2001, // 736233000.0
};

// Strict typed reads: a value of another JSON type gives nothing.
std::optional<bool> toBool(const QJsonValue& value);
// A whole number that fits a 64-bit signed integer.
std::optional<qint64> toInteger(const QJsonValue& value);
// A whole number that fits an int.
std::optional<int> toInt(const QJsonValue& value);
// Any finite number.
std::optional<double> toNumber(const QJsonValue& value);
std::optional<QString> toString(const QJsonValue& value);
// An array whose every element is a string.
std::optional<QStringList> toStringList(const QJsonValue& value);
// An array whose every element is a whole number that fits an int.
std::optional<QList<int>> toIntList(const QJsonValue& value);
// A date in the file's coding, finite and within the stored range.
std::optional<Date> toDate(const QJsonValue& value, DateCoding coding);
QJsonValue fromDate(Date date, DateCoding coding);

// Reads the fields of one record. A missing or null key reads as absent; a key present with a
// value of the wrong type fails the whole record, and every read after the first failure gives
// nothing, so a decoder can read on and check failed() once.
class ObjectReader {
public:
    explicit ObjectReader(const QJsonObject& object);

    bool has(QStringView key) const;
    std::optional<QString> string(QStringView key);
    std::optional<bool> boolean(QStringView key);
    std::optional<qint64> integer(QStringView key);
    // A whole number that fits an int.
    std::optional<int> int32(QStringView key);
    std::optional<double> number(QStringView key);
    std::optional<QStringList> strings(QStringView key);
    // A list of whole numbers that fit an int.
    std::optional<QList<int>> ints(QStringView key);
    std::optional<Date> date(QStringView key, DateCoding coding);
    std::optional<QUuid> uuid(QStringView key);
    std::optional<QJsonObject> object(QStringView key);
    std::optional<QJsonArray> array(QStringView key);

    // Marks the record as failed for a reason found outside the typed reads.
    void fail(const QString& reason);
    bool failed() const { return !error_.isEmpty(); }
    QString error() const { return error_; }

private:
    template <typename T, typename Convert>
    std::optional<T> read(QStringView key, const char* expected, Convert convert);

    QJsonObject object_;
    QString error_;
};

enum class Layout { compact, pretty };
enum class Slashes { escaped, plain };

// Writes JSON piece by piece in the layout of write() below, for records too many to build as
// QJson values first. The caller gives each object's keys in sorted order.
class StreamWriter {
public:
    explicit StreamWriter(Layout layout, Slashes slashes = Slashes::escaped);

    // Room for this many bytes of output, when the caller can tell.
    void reserve(qsizetype bytes);
    // The bytes written and not yet taken or drained.
    qsizetype size() const { return used_; }

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    // The key of the value written next.
    void key(QStringView key);
    void key(QLatin1StringView key);

    void string(QStringView text);
    void string(QLatin1StringView text);
    void number(double number); // not finite: null
    void integer(qint64 number);
    void boolean(bool value);
    void null();
    // A whole value, objects with their keys sorted.
    void value(const QJsonValue& value);

    QByteArray take();
    // Writes into the room of a buffer taken from an earlier writer, instead of new memory.
    void reuse(QByteArray buffer);
    // Writes what was written so far to the device and starts over, keeping the buffer, so
    // that a long document goes out in pieces. False when the device took less.
    bool drainTo(QIODevice& device);

private:
    // Where the next bytes go, with room for this many.
    char* room(qsizetype bytes) { return room_ - used_ >= bytes ? data_ + used_ : grow(bytes); }
    char* grow(qsizetype bytes);
    void put(char c)
    {
        *room(1) = c;
        ++used_;
    }
    void put(const char* bytes, qsizetype size);
    void beforeValue();
    void afterKey();
    void newline(qsizetype depth);
    void escaped(QStringView text);
    void escaped(QLatin1StringView text);
    void begin(char opener);
    void end(char closer);

    QByteArray out_; // its size is the room; the first used_ bytes are the output
    char* data_ = nullptr;
    qsizetype room_ = 0;
    qsizetype used_ = 0;
    bool pretty_;
    bool escapeSlashes_;
    std::vector<char> hasElements_; // one per open container: has it an element yet
    bool afterKey_ = false;
};

// Writes JSON with the keys of every object sorted. Pretty output indents by two spaces and
// separates keys from values with " : ". Whole numbers are written without a fraction.
QByteArray write(const QJsonValue& value, Layout layout, Slashes slashes = Slashes::escaped);
QByteArray write(const QJsonObject& object, Layout layout, Slashes slashes = Slashes::escaped);
QByteArray write(const QJsonArray& array, Layout layout, Slashes slashes = Slashes::escaped);

// Parses a whole document; nothing when the bytes are not valid JSON.
std::optional<QJsonValue> parse(const QByteArray& bytes, QString* error = nullptr);

} // namespace quillet::json
