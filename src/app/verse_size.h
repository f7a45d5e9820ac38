#pragma once

#include <QString>

#include <functional>

// The font size at which a verse's lines are not broken: counting down from the largest size in
// steps of 1, the first at which the widest line fits the width, and the smallest size when none
// does. Empty lines are not measured; an empty verse keeps the largest size.
namespace quillet::VerseSize {

// The width of one line drawn as a single line at the given font size.
using Measure = std::function<double(const QString& line, double size)>;

// Measures with the sayings' serif face at medium weight.
double fitting(const QString& text, double width, double largest, double smallest);
double fitting(const QString& text, double width, double largest, double smallest, const Measure& measure);

// The serif face at medium weight that the card shows verse in.
double lineWidth(const QString& line, double size);

} // namespace quillet::VerseSize
