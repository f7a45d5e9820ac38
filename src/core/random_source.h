#pragma once

#include <QtGlobal>

namespace quillet {

// A generator of uniformly distributed 64-bit words, and the two draws the picker makes from it.
class RandomSource {
public:
    virtual ~RandomSource() = default;

    virtual quint64 nextWord() = 0;

    // A double in [0, 1): the low 53 bits of one word times 2^-53.
    double nextUnitDouble();
    // An integer in [0, total) for total > 0: the high half of word * total, drawing a fresh
    // word while the low half is below 2^64 mod total, so no value is favoured.
    quint64 nextBelow(quint64 total);
};

// The system's secure random source (QRandomGenerator::system()).
class SystemRandomSource final : public RandomSource {
public:
    quint64 nextWord() override;
};

} // namespace quillet
