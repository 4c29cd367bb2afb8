// A least-significant-digit radix sort over the bits of the magnitudes, a
// byte at a time. Non-negative doubles order as their bits do, so sorting
// the bits in reverse orders the values; no value is compared, so nothing
// depends on how they happen to be arranged. Passes over a byte that every
// value shares are skipped: magnitudes of one size share their top bytes.
// Fewer than 64 values are sorted by insertion instead.
#include "magnitude_sort.h"

#include "../common/bits.h"

namespace conetools {
namespace detail {

namespace {

constexpr int digitBits = 8;
constexpr int digits = 64 / digitBits;
constexpr int buckets = 1 << digitBits;

// The place of a value's bits in the order, within digit d: large bits come
// first, so each digit counts down.
inline uint32_t reversedDigit(uint64_t bits, int d)
{
    return static_cast<uint32_t>(buckets - 1) - static_cast<uint32_t>((bits >> (d * digitBits)) & (buckets - 1));
}

// Below this many values, the counts' fixed cost (clearing them and
// summing 256 of them for each byte that differs) outweighs moving values
// one place at a time.
constexpr int32_t insertFewer = 64;

// Insertion sort, for few values: each moves down past the smaller ones
// before it.
void sortByInsertion(double *values, int32_t count)
{
    for (int32_t i = 1; i < count; ++i) {
        const double value = values[i];
        int32_t j = i;
        for (; j > 0 && values[j - 1] < value; --j)
            values[j] = values[j - 1];
        values[j] = value;
    }
}

}  // namespace

void sortMagnitudesDescending(double *values, int32_t count, double *spare)
{
    if (count < 2)
        return;
    if (count < insertFewer) {
        sortByInsertion(values, count);
        return;
    }
    // How many values have each digit, for every digit position at once.
    uint32_t counts[digits][buckets];
    for (int d = 0; d < digits; ++d)
        for (int b = 0; b < buckets; ++b)
            counts[d][b] = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint64_t bits = bitsOf(values[i]);
#pragma GCC unroll 8
        for (int d = 0; d < digits; ++d)
            ++counts[d][reversedDigit(bits, d)];
    }

    double *source = values;
    double *target = spare;
    for (int d = 0; d < digits; ++d) {
        uint32_t *places = counts[d];
        // A digit that every value shares leaves the order as it is.
        if (places[reversedDigit(bitsOf(values[0]), d)] == static_cast<uint32_t>(count))
            continue;
        uint32_t next = 0;
        for (int b = 0; b < buckets; ++b) {
            const uint32_t inBucket = places[b];
            places[b] = next;
            next += inBucket;
        }
        // Stable: values with equal digits keep the order of the pass before.
        for (int32_t i = 0; i < count; ++i) {
            const double value = source[i];
            target[places[reversedDigit(bitsOf(value), d)]++] = value;
        }
        double *sorted = target;
        target = source;
        source = sorted;
    }
    if (source != values)
        for (int32_t i = 0; i < count; ++i)
            values[i] = source[i];
}

}  // namespace detail
}  // namespace conetools
