#pragma once

// The pieces of SayingListReader that its source files share: the values found in the bytes
// and the rules that turn a record's values into a saying.

#include "saying.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

namespace quillet::SayingListReader::detail {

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

// The keys of a saying that the reader looks at.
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

// The field a key names, or -1 for any other key.
int fieldOf(QByteArrayView key);

// The value of a hex digit, or -1.
int hexValue(char c);
// Four hex digits, or -1.
int hex4(const char* p);
// Decodes a string's content that holds escapes (already checked to be well formed).
QString unescaped(const char* begin, const char* end);
QString stringOf(const Value& value);

// Turns the values of one record into a saying, by the same typed rules as Saying::fromJson.
// Repeated credits, works and theme lists share one copy in memory.
class RecordDecoder {
public:
    // False, with the reason in recordError, when the record does not decode.
    bool decode(const std::array<Value, fieldCount>& fields, Saying* out, QString* recordError);

private:
    QStringList themesOf(const Value& value);
    QString shared(const Value& value);

    QHash<QByteArrayView, QString> strings_;
    QHash<QByteArrayView, QStringList> themeLists_;
};

} // namespace quillet::SayingListReader::detail
