// A radix sort over the bits of the magnitudes that tell them apart.
// Non-negative doubles order as their bits do, so a value's key, its bits'
// distance below the largest one's, orders the values in reverse; no value
// is compared, so nothing depends on how they happen to be arranged.
//
// Only the top bits of that distance are sorted on: enough that values of
// equal key are rare for any spread of magnitudes, and few enough for two
// passes (three beyond 1,024 values), where sorting a byte at a time on all
// the bits below the shared ones would take six for magnitudes that differ
// by a thousandth (those near a converged level). Values of equal key are
// left in no order among themselves and put in order afterwards: by moving
// them into place, which costs a comparison per value when such ties are
// few, or, when they are many (a spread so wide that most values share the
// top key bits), by sorting each run of equal key on its own, whose
// distances span fewer bits than the whole's by at least the key's width.
// Fewer than 64 values are sorted by insertion instead.
#include "magnitude_sort.h"

#include "../common/bits.h"

namespace conetools {
namespace detail {

namespace {

constexpr int maxDigitBits = 8;
constexpr int maxDigits = 3;

// The key's width, as bits beyond those that number the values: 2^6 places
// for every value keeps ties rare unless the magnitudes' spread is wide.
constexpr int spareKeyBits = 6;

// Below this many values, the counts' fixed cost (clearing them and
// summing 256 of them for each byte that differs) outweighs moving values
// one place at a time.
constexpr int32_t insertFewer = 64;

// How many places the values may move in all, putting equal keys in order
// one value at a time, before the runs of equal key are sorted on their own.
constexpr int32_t placesPerValue = 2;

// Runs of equal key up to this long are put in order by insertion.
constexpr int32_t insertRunsUpTo = 32;

// Insertion sort: each value moves down past the smaller ones before it,
// while the places moved in all stay within budget. True when it put them
// all in order.
bool sortByInsertion(double *values, int32_t count, int64_t budget = INT64_MAX)
{
    for (int32_t i = 1; i < count; ++i) {
        const double value = values[i];
        if (!(values[i - 1] < value))
            continue;
        int32_t j = i;
        for (; j > 0 && values[j - 1] < value; --j)
            values[j] = values[j - 1];
        values[j] = value;
        budget -= i - j;
        if (budget < 0)
            return false;
    }
    return true;
}

// The smallest and largest bits of values[0 .. count-1], in two chains so
// that neither waits on the other.
void bitsRange(const double *values, int32_t count, uint64_t &lowest, uint64_t &highest)
{
    uint64_t lowest0 = ~uint64_t(0), lowest1 = ~uint64_t(0), highest0 = 0, highest1 = 0;
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        const uint64_t bits0 = bitsOf(values[i]), bits1 = bitsOf(values[i + 1]);
        lowest0 = bits0 < lowest0 ? bits0 : lowest0;
        highest0 = bits0 > highest0 ? bits0 : highest0;
        lowest1 = bits1 < lowest1 ? bits1 : lowest1;
        highest1 = bits1 > highest1 ? bits1 : highest1;
    }
    if (i < count) {
        const uint64_t bits = bitsOf(values[i]);
        lowest0 = bits < lowest0 ? bits : lowest0;
        highest0 = bits > highest0 ? bits : highest0;
    }
    lowest = lowest0 < lowest1 ? lowest0 : lowest1;
    highest = highest0 > highest1 ? highest0 : highest1;
}

// A value's key: the top bits of its bits' distance below the largest.
struct KeyOf {
    uint64_t highest;
    int shift;
    uint32_t operator()(double value) const { return static_cast<uint32_t>((highest - bitsOf(value)) >> shift); }
};

template <int digitBits>
inline uint32_t digitOf(uint32_t key, int d)
{
    return (key >> (d * digitBits)) & ((1u << digitBits) - 1);
}

// Sorts values by key, least significant digit first, stable; spare is
// room. Digits of fewer bits have fewer counts to clear and sum, which is
// most of the cost for a hundred values; the width is fixed here, so that
// each digit is a constant shift and mask.
template <int digitBits>
void sortByKey(double *values, int32_t count, double *spare, const KeyOf &keyOf, int digits)
{
    constexpr int buckets = 1 << digitBits;
    // How many values have each digit, for every digit at once. Two sets of
    // counts, for alternate values, so that a run of one digit does not wait
    // on each count's last store.
    uint32_t counts[maxDigits][buckets];
    uint32_t countsOdd[maxDigits][buckets];
    for (int d = 0; d < digits; ++d)
        for (int b = 0; b < buckets; ++b)
            counts[d][b] = countsOdd[d][b] = 0;
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        const uint32_t key = keyOf(values[i]), keyOdd = keyOf(values[i + 1]);
        for (int d = 0; d < digits; ++d) {
            ++counts[d][digitOf<digitBits>(key, d)];
            ++countsOdd[d][digitOf<digitBits>(keyOdd, d)];
        }
    }
    if (i < count) {
        const uint32_t key = keyOf(values[i]);
        for (int d = 0; d < digits; ++d)
            ++counts[d][digitOf<digitBits>(key, d)];
    }

    const uint32_t firstKey = keyOf(values[0]);
    double *source = values;
    double *target = spare;
    for (int d = 0; d < digits; ++d) {
        uint32_t *places = counts[d];
        // A digit that every value shares leaves the order as it is.
        const uint32_t firstDigit = digitOf<digitBits>(firstKey, d);
        if (places[firstDigit] + countsOdd[d][firstDigit] == static_cast<uint32_t>(count))
            continue;
        uint32_t next = 0;
        for (int b = 0; b < buckets; ++b) {
            const uint32_t inBucket = places[b] + countsOdd[d][b];
            places[b] = next;
            next += inBucket;
        }
        // Stable: values with equal digits keep the order of the pass before.
        for (int32_t j = 0; j < count; ++j) {
            const double value = source[j];
            target[places[digitOf<digitBits>(keyOf(value), d)]++] = value;
        }
        double *sorted = target;
        target = source;
        source = sorted;
    }
    if (source != values)
        for (int32_t j = 0; j < count; ++j)
            values[j] = source[j];
}

}  // namespace

void sortMagnitudesDescending(double *values, int32_t count, double *spare)
{
    if (count < insertFewer) {
        sortByInsertion(values, count);
        return;
    }
    uint64_t lowest, highest;
    bitsRange(values, count, lowest, highest);
    if (lowest == highest)
        return;
    const int spreadBits = 64 - __builtin_clzll(highest - lowest);
    int countBits = 0;
    while ((int32_t(1) << countBits) < count)
        ++countBits;
    // Two digits of seven bits for up to 256 values, of eight for up to
    // 1,024, else three bytes.
    const int wanted = countBits + spareKeyBits;
    const int digitBits = wanted <= 14 ? 7 : 8;
    const int digits = wanted <= 2 * maxDigitBits ? 2 : maxDigits;
    const int keyBits = digits * digitBits;
    const KeyOf keyOf{highest, spreadBits > keyBits ? spreadBits - keyBits : 0};
    if (digitBits == 7)
        sortByKey<7>(values, count, spare, keyOf, digits);
    else
        sortByKey<8>(values, count, spare, keyOf, digits);
    // With no bits below the key, equal keys are equal values. Otherwise
    // values of equal key are put in order by insertion, within a budget: a
    // smaller value before one has the same key, so nothing moves past a
    // value of another key, and they stay in order by key if it stops.
    if (keyOf.shift == 0 || sortByInsertion(values, count, static_cast<int64_t>(placesPerValue) * count))
        return;

    // Many ties: each run of equal key, sorted on its own. Its values'
    // distances span fewer than 2^shift, so a run's own sort finds a
    // smaller shift, by at least its own key's 14 bits or more: the depth
    // is at most five.
    int32_t start = 0;
    uint32_t runKey = keyOf(values[0]);
    for (int32_t i = 1; i <= count; ++i) {
        if (i < count && keyOf(values[i]) == runKey)
            continue;
        const int32_t length = i - start;
        if (length > insertRunsUpTo)
            sortMagnitudesDescending(values + start, length, spare);
        else
            sortByInsertion(values + start, length);
        if (i < count) {
            start = i;
            runKey = keyOf(values[i]);
        }
    }
}

}  // namespace detail
}  // namespace conetools
