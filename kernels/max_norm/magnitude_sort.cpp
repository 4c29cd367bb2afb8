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
// Fewer than a dozen values are sorted by insertion instead.
#include "magnitude_sort.h"

#include <math.h>
#include <string.h>

#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)
#include <emmintrin.h>
#endif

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
// summing them for each digit that differs) outweighs moving values one
// place at a time; from it on, with six-bit digits, the radix sort is the
// faster (bench/RESULTS.md).
constexpr int32_t insertFewer = 12;

// How many places the values may move in all, putting equal keys in order
// one value at a time, before the runs of equal key are sorted on their own.
constexpr int32_t placesPerValue = 2;

// Two doubles, a vector of any target's (two lanes of SSE2 or NEON, or a
// pair of scalars), and what comparing two gives.
typedef double Pair __attribute__((vector_size(16)));
typedef int64_t PairMask __attribute__((vector_size(16)));

inline Pair pairAt(const double *values)
{
    Pair pair;
    memcpy(&pair, values, sizeof pair);
    return pair;
}

// Whether one of values[i .. i + 2 pairs - 1] exceeds the one before it,
// a pair of places a comparison. With SSE2 in its own operations: one
// instruction gathers their masks, where GCC moves the lanes of a generic
// vector's mask out one at a time.
template <int pairs>
inline bool anyRise(const double *values, int32_t i)
{
#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)
    __m128d rises = _mm_cmplt_pd(_mm_loadu_pd(values + i - 1), _mm_loadu_pd(values + i));
#pragma GCC unroll 4
    for (int p = 1; p < pairs; ++p)
        rises = _mm_or_pd(rises, _mm_cmplt_pd(_mm_loadu_pd(values + i + 2 * p - 1), _mm_loadu_pd(values + i + 2 * p)));
    return _mm_movemask_pd(rises) != 0;
#else
    PairMask rises = pairAt(values + i - 1) < pairAt(values + i);
#pragma GCC unroll 4
    for (int p = 1; p < pairs; ++p)
        rises = rises | (pairAt(values + i + 2 * p - 1) < pairAt(values + i + 2 * p));
    return (rises[0] | rises[1]) != 0;
#endif
}

// The first place i >= from (before count) whose value exceeds the one
// before it, or count. Eight places a step, then four: sorted runs, the
// usual case, take one branch for eight.
int32_t firstRise(const double *values, int32_t from, int32_t count)
{
    int32_t i = from;
    for (; i + 7 < count; i += 8)
        if (anyRise<4>(values, i))
            break;
    for (; i + 3 < count; i += 4)
        if (anyRise<2>(values, i))
            break;
    while (i < count && !(values[i - 1] < values[i]))
        ++i;
    return i;
}

// Insertion sort: each value moves down past the smaller ones before it,
// while the places moved in all stay within budget. True when it put them
// all in order.
bool sortByInsertion(double *values, int32_t count, int64_t budget = INT64_MAX)
{
    for (int32_t i = firstRise(values, 1, count); i < count; i = firstRise(values, i + 1, count)) {
        const double value = values[i];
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

// The smallest and largest bits of values[0 .. count-1], magnitudes without
// NaN, whose bits order as they do: their minimum and maximum, in two
// lanes, two chains of each, so that none waits on another.
void bitsRange(const double *values, int32_t count, uint64_t &lowest, uint64_t &highest)
{
    const Pair none = {HUGE_VAL, HUGE_VAL};
    Pair lowest0 = none, lowest1 = none, highest0 = {}, highest1 = {};
    int32_t i = 0;
    for (; i + 3 < count; i += 4) {
        const Pair first = pairAt(values + i), second = pairAt(values + i + 2);
        lowest0 = first < lowest0 ? first : lowest0;
        highest0 = first > highest0 ? first : highest0;
        lowest1 = second < lowest1 ? second : lowest1;
        highest1 = second > highest1 ? second : highest1;
    }
    lowest0 = lowest1 < lowest0 ? lowest1 : lowest0;
    highest0 = highest1 > highest0 ? highest1 : highest0;
    double least = lowest0[1] < lowest0[0] ? lowest0[1] : lowest0[0];
    double most = highest0[1] > highest0[0] ? highest0[1] : highest0[0];
    for (; i < count; ++i) {
        least = values[i] < least ? values[i] : least;
        most = values[i] > most ? values[i] : most;
    }
    lowest = bitsOf(least);
    highest = bitsOf(most);
}

// The digit of digitBits that starts shift bits up in bits.
template <int digitBits>
inline uint32_t digitAt(uint64_t bits, int shift)
{
    return static_cast<uint32_t>(bits >> shift) & ((1u << digitBits) - 1);
}

// Digit d of a key, digits of digitBits each, least significant first.
template <int digitBits>
inline uint32_t digitOf(uint32_t key, int d)
{
    return digitAt<digitBits>(key, d * digitBits);
}

// A magnitude's bits: a value's with the sign bit cleared, when the values
// are signed (a group's member values, read in place of their magnitudes).
template <bool signedValues>
inline uint64_t magnitudeBits(double value)
{
    return signedValues ? bitsOf(value) & 0x7fffffffffffffffULL : bitsOf(value);
}

// A value's key: the top bits of its magnitude's bits' distance below the
// largest.
template <bool signedValues>
struct KeyOf {
    uint64_t highest;
    int shift;
    uint32_t operator()(double value) const
    {
        return static_cast<uint32_t>((highest - magnitudeBits<signedValues>(value)) >> shift);
    }
    // Digit d of the value's key in one shift (the key has no bits above
    // its digits), so that a pass shifts every value by one count, which
    // stays in its register.
    template <int digitBits>
    uint32_t digit(double value, int d) const
    {
        return digitAt<digitBits>(highest - magnitudeBits<signedValues>(value), shift + d * digitBits);
    }
};

// values[0 .. count-1] = the magnitudes of source[0 .. count-1].
inline void copyMagnitudes(const double *source, int32_t count, double *values)
{
    for (int32_t i = 0; i < count; ++i)
        values[i] = doubleOf(magnitudeBits<true>(source[i]));
}

// Four counts, a vector of any target's (four lanes of SSE2 or NEON, or
// scalars), and the same with its lanes moved up by one or two places,
// zeros moved in.
typedef uint32_t Counts __attribute__((vector_size(16)));
#if defined(__clang__)
inline Counts upOne(Counts v)
{
    return __builtin_shufflevector(v, Counts{}, 4, 0, 1, 2);
}
inline Counts upTwo(Counts v)
{
    return __builtin_shufflevector(v, Counts{}, 4, 5, 0, 1);
}
inline Counts lastOf(Counts v)
{
    return __builtin_shufflevector(v, v, 3, 3, 3, 3);
}
#else
inline Counts upOne(Counts v)
{
    return __builtin_shuffle(v, Counts{}, Counts{4, 0, 1, 2});
}
inline Counts upTwo(Counts v)
{
    return __builtin_shuffle(v, Counts{}, Counts{4, 5, 0, 1});
}
inline Counts lastOf(Counts v)
{
    return __builtin_shuffle(v, Counts{3, 3, 3, 3});
}
#endif

// From the counts of each digit's values in the two streams, starts and
// ends, a multiple of four of them: each digit's places, from starts (the
// first stream's next) up to ends (the second stream's last, exclusive).
// Four digits a step, their running sum within the step found in the
// vector, so that the sum carried from step to step is one addition for
// four digits rather than one for each.
inline void placesOfDigits(uint32_t *starts, uint32_t *ends, int buckets)
{
    Counts next = {};
    for (int b = 0; b < buckets; b += 4) {
        Counts first, second;
        memcpy(&first, starts + b, sizeof first);
        memcpy(&second, ends + b, sizeof second);
        const Counts inBucket = first + second;
        Counts through = inBucket + upOne(inBucket);
        through = through + upTwo(through);
        const Counts start = next + through - inBucket, end = next + through;
        memcpy(starts + b, &start, sizeof start);
        memcpy(ends + b, &end, sizeof end);
        next = next + lastOf(through);
    }
}

// One radix pass: each of from[0 .. count-1], its magnitude, to target at
// its digit d's place, as two streams, the first half forward from starts
// (the first stream's next) and the second backward from ends (the second
// stream's last, exclusive).
template <int digitBits, bool signedValues>
inline void placeByDigit(const double *from, int32_t count, double *target, uint32_t *starts, uint32_t *ends,
                         const KeyOf<signedValues> &keyOf, int d)
{
    const int32_t half = count / 2;  // the first stream also takes the middle value of an odd count
    for (int32_t j = 0; j < half; ++j) {
        const double value = from[j], valueSecond = from[count - 1 - j];
        target[starts[keyOf.template digit<digitBits>(value, d)]++] = doubleOf(magnitudeBits<signedValues>(value));
        target[--ends[keyOf.template digit<digitBits>(valueSecond, d)]] =
            doubleOf(magnitudeBits<signedValues>(valueSecond));
    }
    if (count % 2 != 0) {
        const double value = from[half];
        target[starts[keyOf.template digit<digitBits>(value, d)]++] = doubleOf(magnitudeBits<signedValues>(value));
    }
}

// Sorts values by key, least significant digit first, stable; spare is
// room. Digits of fewer bits have fewer counts to clear and sum, which is
// most of the cost for a hundred values; the width and the number of digits
// are fixed here, so that each digit is a constant shift and mask.
//
// Values of one digit often come in runs (most do, where the magnitudes are
// nearly equal), and each would wait on the last one's count or place,
// through memory. So the counts are kept in two sets, each counting about
// half of the values, and each pass places the values as two streams: the
// first half forward from the start of each digit's places, the second
// half backward from their end, so that each digit's values stay in the
// order of the pass before.
//
// With signedValues, the values are read from source, a group's member
// values, and their magnitudes are what is sorted into values: the first
// pass reads the members and writes their magnitudes, and lands where the
// last one ends in values. Otherwise source is values, sorted in place.
template <int digitBits, int digits, bool signedValues>
void sortByKey(const double *source, double *values, int32_t count, double *spare, const KeyOf<signedValues> &keyOf)
{
    constexpr int buckets = 1 << digitBits;
    const int32_t half = count / 2;  // the first stream also takes the middle value of an odd count
    uint32_t counts[digits][buckets];
    uint32_t countsSecond[digits][buckets];
    for (int d = 0; d < digits; ++d)
        for (int b = 0; b < buckets; ++b)
            counts[d][b] = countsSecond[d][b] = 0;
    for (int32_t i = 0; i < half; ++i) {
        const uint32_t key = keyOf(source[i]), keySecond = keyOf(source[half + i]);
        for (int d = 0; d < digits; ++d) {
            ++counts[d][digitOf<digitBits>(key, d)];
            ++countsSecond[d][digitOf<digitBits>(keySecond, d)];
        }
    }
    if (count % 2 != 0) {
        const uint32_t key = keyOf(source[count - 1]);
        for (int d = 0; d < digits; ++d)
            ++counts[d][digitOf<digitBits>(key, d)];
    }

    // A digit that every value shares leaves the order as it is.
    const uint32_t firstKey = keyOf(source[0]);
    bool differs[digits];
    int passes = 0;
    for (int d = 0; d < digits; ++d) {
        const uint32_t firstDigit = digitOf<digitBits>(firstKey, d);
        differs[d] = counts[d][firstDigit] + countsSecond[d][firstDigit] != static_cast<uint32_t>(count);
        passes += differs[d];
    }
    if (signedValues && passes == 0) {
        copyMagnitudes(source, count, values);
        return;
    }
    const KeyOf<false> keyOfMagnitudes{keyOf.highest, keyOf.shift};
    const double *from = source;
    double *target = signedValues && passes % 2 != 0 ? values : spare;
    for (int d = 0; d < digits; ++d) {
        if (!differs[d])
            continue;
        placesOfDigits(counts[d], countsSecond[d], buckets);
        if (signedValues && from == source)
            placeByDigit<digitBits>(from, count, target, counts[d], countsSecond[d], keyOf, d);
        else
            placeByDigit<digitBits>(from, count, target, counts[d], countsSecond[d], keyOfMagnitudes, d);
        from = target;
        target = target == values ? spare : values;
    }
    if (from != values)
        for (int32_t j = 0; j < count; ++j)
            values[j] = from[j];
}

// The radix sort of values[0 .. count-1], at least insertFewer of them,
// whose bits lie from lowest to highest; with signedValues, of the
// magnitudes of source[0 .. count-1], into values.
template <bool signedValues>
void sortByBits(const double *source, double *values, int32_t count, double *spare, uint64_t lowest,
                uint64_t highest)
{
    if (lowest == highest) {
        if (signedValues)
            copyMagnitudes(source, count, values);
        return;
    }
    const int spreadBits = 64 - __builtin_clzll(highest - lowest);
    int countBits = 0;
    while ((int32_t(1) << countBits) < count)
        ++countBits;
    // Two digits of seven bits for up to 256 values, of eight for up to
    // 1,024, else three bytes; up to sixBitDigitsUpTo values, of six bits,
    // one fewer than the spare bits ask for, since there the counts' fixed
    // cost outweighs the few more ties (measured: bench/RESULTS.md).
    constexpr int32_t sixBitDigitsUpTo = 128;
    constexpr int sevenBitDigitsUpToKeyBits = 2 * 7;
    const int wanted = countBits + spareKeyBits;
    const int digitBits = count <= sixBitDigitsUpTo ? 6 : wanted <= sevenBitDigitsUpToKeyBits ? 7 : 8;
    const int digits = wanted <= 2 * maxDigitBits ? 2 : maxDigits;
    const int keyBits = digits * digitBits;
    const KeyOf<signedValues> keyOfSource{highest, spreadBits > keyBits ? spreadBits - keyBits : 0};
    if (digitBits == 6)
        sortByKey<6, 2>(source, values, count, spare, keyOfSource);
    else if (digitBits == 7)
        sortByKey<7, 2>(source, values, count, spare, keyOfSource);
    else if (digits == 2)
        sortByKey<8, 2>(source, values, count, spare, keyOfSource);
    else
        sortByKey<8, 3>(source, values, count, spare, keyOfSource);
    const KeyOf<false> keyOf{highest, keyOfSource.shift};
    // With no bits below the key, equal keys are equal values. Otherwise
    // values of equal key are put in order by insertion, within a budget: a
    // smaller value before one has the same key, so nothing moves past a
    // value of another key, and they stay in order by key if it stops.
    if (keyOf.shift == 0 || sortByInsertion(values, count, static_cast<int64_t>(placesPerValue) * count))
        return;

    // Many ties: each run of equal key, sorted on its own. Its values'
    // distances span fewer than 2^shift, so a run's own sort finds a
    // smaller shift, by at least its own key's 12 bits or more: the depth
    // is at most six.
    int32_t start = 0;
    uint32_t runKey = keyOf(values[0]);
    for (int32_t i = 1; i <= count; ++i) {
        if (i < count && keyOf(values[i]) == runKey)
            continue;
        const int32_t length = i - start;
        if (length >= insertFewer)
            sortMagnitudesDescending(values + start, length, spare);
        else
            sortByInsertion(values + start, length);
        if (i < count) {
            start = i;
            runKey = keyOf(values[i]);
        }
    }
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
    sortByBits<false>(values, values, count, spare, lowest, highest);
}

void sortMagnitudesInRange(double *values, int32_t count, double *spare, double least, double most)
{
    if (count < insertFewer)
        sortByInsertion(values, count);
    else
        sortByBits<false>(values, values, count, spare, bitsOf(least), bitsOf(most));
}

void sortMemberMagnitudes(const double *memberValues, int32_t count, double *values, double *spare, double least,
                          double most)
{
    if (count < insertFewer) {
        copyMagnitudes(memberValues, count, values);
        sortByInsertion(values, count);
    } else {
        sortByBits<true>(memberValues, values, count, spare, bitsOf(least), bitsOf(most));
    }
}

}  // namespace detail
}  // namespace conetools
