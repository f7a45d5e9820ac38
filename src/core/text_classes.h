#pragma once

#include <QString>

#include <functional>
#include <QStringList>

namespace quillet::text {

// Character classes that every reader and the text key share. Membership is tested on Unicode
// scalars, not on UTF-16 units.
bool isWhiteSpace(char32_t scalar);            // Zs and the tab
bool isWhiteSpaceOrLineBreak(char32_t scalar); // Zs, Zl, Zp, tab, U+000A to U+000D, U+0085
bool isLineBreak(char32_t scalar);             // U+000A to U+000D, U+0085, U+2028, U+2029
bool isPunctuation(char32_t scalar);           // Pc, Pd, Ps, Pe, Pi, Pf, Po

using ScalarTest = bool (*)(char32_t);

// Removes every scalar that passes the test from both ends; nothing inside changes.
QString trimmed(const QString& text, ScalarTest test);
// The common case: white space and line breaks at both ends.
QString trimmed(const QString& text);
// The same without a copy: the part of the text that trimmed() would give.
QStringView trimmedView(QStringView text, ScalarTest test);

// Whether every unit of the text is ASCII. Without a branch per unit, so that it runs as fast as
// memory on long texts.
inline bool isAscii(QStringView text)
{
    char16_t any = 0;
    for (const QChar unit : text)
        any |= unit.unicode();
    return any < 0x80;
}

// The text's Unicode scalars, decoded from UTF-16 (a lone surrogate stays as it is).
QList<char32_t> scalars(const QString& text);

// Full Unicode lower-case mapping, independent of the user's locale.
QString lowercased(const QString& text);

// User-perceived characters (extended grapheme clusters).
qsizetype characterCount(const QString& text);
QStringList characters(const QString& text);
// Calls step with each user-perceived character in turn, without copying; stops when step
// returns false. (A long text is walked this way when only its start or its end matters.)
void forEachCharacter(const QString& text, const std::function<bool(QStringView character)>& step);

// The longest start of the text whose UTF-8 takes at most maxBytes, cut between user-perceived
// characters; between scalars only when even the first character is longer than maxBytes.
// (File names made from user text are kept within a byte budget this way.)
QString cutToUtf8Bytes(const QString& text, qsizetype maxBytes);

} // namespace quillet::text
