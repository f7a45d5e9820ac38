/*
 * Derives unit doubles and bounded integers from whatever 64-bit words nextWord() supplies.
 */
#include "random_source.h"

#include <QRandomGenerator>

namespace quillet {

double RandomSource::nextUnitDouble()
{
    constexpr quint64 low53 = (quint64(1) << 53) - 1;
    return double(nextWord() & low53) * 0x1p-53;
}

quint64 RandomSource::nextBelow(quint64 total)
{
    Q_ASSERT(total > 0);
    // Where the assertion is compiled out, this keeps the remainder below from dividing by zero.
    if (total == 0)
        return 0;
    // Unsigned wraparound makes 0 - total equal 2^64 - total; for total 10 the remainder is 6.
    const quint64 threshold = (0 - total) % total; // 2^64 mod total
    for (;;) {
        const unsigned __int128 product = static_cast<unsigned __int128>(nextWord()) * total;
        if (static_cast<quint64>(product) >= threshold)
            return static_cast<quint64>(product >> 64);
    }
}

quint64 SystemRandomSource::nextWord()
{
    return QRandomGenerator::system()->generate64();
}

} // namespace quillet
