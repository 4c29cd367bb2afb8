// The fixed sorting networks of the max-norm rule, all on one comparator,
// orderPair, which puts the larger of two places first (a maximum and a
// minimum: no branch depends on the values). Magnitudes hold no NaN, so
// the two give the same bits in either order, and equal magnitudes may end
// in any order (2 in the argument of max_norm_rule.h). Two families:
//   - odd-even merge networks of K places (sortByNetwork), on doubles or on
//     vectors: up to 32 candidates of one group (the candidate search's
//     sortFewCandidates takes 8 places, 19 comparators, 16, 63, or 32,
//     191), and
//     the members of a block's groups, one group a lane, 1 to 16 places;
//   - 33 to 128 candidates on the AVX-512 target (sortBitonic): a bitonic
//     network in eight registers (up to 64) or sixteen, whose steps within a register pair
//     each lane with another by a shuffle.
#ifndef CONETOOLS_SORTING_NETWORKS_H
#define CONETOOLS_SORTING_NETWORKS_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../common/double_selections.h"
#include "../common/targets.h"
#include "../common/lane_primitives.h"
#include "../common/sequences.h"

namespace conetools {
namespace detail {

// Puts the larger of a pair first.
inline void orderPair(double &first, double &second)
{
    const double high = larger(first, second);
    second = smaller(first, second);
    first = high;
}

#if CONETOOLS_LANES

// Puts the larger of each lane's pair first: first > second ? first : second
// and the other, one maximum and one minimum (equal values in any order).
template <typename Vector>
__attribute__((always_inline)) inline void orderPair(Vector &first, Vector &second)
{
    Vector high = first;
    keepLarger(high, second);
    keepSmaller(second, first);
    first = high;
}

#endif

struct Comparator {
    int first, second;
};

// The comparators of an odd-even merge network sorting K places: the
// network of the next power of two, less every comparator that touches a
// place from K on. Every comparator of this network puts the larger value
// at the lower place, so places from K on would only ever hold padding
// smaller than every magnitude, and those comparators change nothing.
template <int K>
struct MergeNetwork {
    Comparator comparators[256] = {};
    int count = 0;
    constexpr MergeNetwork()
    {
        int places = 1;
        while (places < K)
            places *= 2;
        for (int p = 1; p < places; p *= 2)
            for (int k = p; k >= 1; k /= 2)
                for (int j = k % p; j + k < places; j += 2 * k)
                    for (int i = 0; i < k && i < places - j - k; ++i)
                        if ((i + j) / (2 * p) == (i + j + k) / (2 * p) && i + j + k < K)
                            comparators[count++] = {i + j, i + j + k};
    }
};

template <int K>
inline constexpr MergeNetwork<K> mergeNetwork{};
static_assert(mergeNetwork<8>.count == 19 && mergeNetwork<16>.count == 63 && mergeNetwork<32>.count == 191,
              "the sizes the candidate search takes");

// Sorts values[0 .. K-1] into non-increasing order (in every lane, for
// vectors); each pair is fixed at compile time. No value is NaN where the
// order is used.
template <int K, typename Element, size_t... c>
__attribute__((always_inline)) inline void sortByNetwork(Element (&values)[K], IndexSequence<c...>)
{
    (orderPair(values[mergeNetwork<K>.comparators[c].first], values[mergeNetwork<K>.comparators[c].second]), ...);
}

template <int K, typename Element>
__attribute__((always_inline)) inline void sortByNetwork(Element (&values)[K])
{
    sortByNetwork<K>(values, MakeIndexSequence<mergeNetwork<K>.count>());
}

// The counts the bitonic networks take, on the targets that have them
// (TargetRow::hasBitonicNetwork): up to 32 take the odd-even networks, and
// the sixteen registers hold no more than 128. Up to 64 take the network in
// eight registers.
constexpr int32_t bitonicAbove = 32;
constexpr int32_t bitonicHalfUpTo = 64;
constexpr int32_t bitonicUpTo = 128;

// The lanes of the bitonic network's registers.
constexpr int bitonicLanes = 8;

// Built where the eight-lane primitives are.
#if defined(CONETOOLS_LANES_X86)
#define CONETOOLS_BITONIC_NETWORK 1

// The bitonic networks, for the AVX-512 target (per_target/steps.h): up to
// 64 or 128 magnitudes sorted into non-increasing order in eight or sixteen
// registers of eight lanes. Every comparison is a lane maximum and minimum, so no branch
// depends on the values, where a radix sort of a hundred values spends most
// of its time clearing and summing its counts. Its steps within a register
// pair each lane with another by a shuffle, which a comparator of two
// places cannot express.
namespace bitonic {

typedef Lanes<bitonicLanes>::Vector Vector;

// Place i of a sequence being merged in blocks of k sorts down when
// (i & k) == 0, up otherwise; all of the last block, of every place, sorts
// down.
constexpr bool down(int i, int k)
{
    return (i & k) == 0;
}

// Within a register, lane i meets lane i ^ j. The lane with the smaller
// place of a pair takes the larger value when the pair sorts down. For
// blocks of up to four the direction depends on the lane alone; from eight
// on, on the register (registerDown).
constexpr int pick(int lane, int j, int k, bool registerDown)
{
    const bool sortsDown = k <= 4 ? down(lane, k) : registerDown;
    return ((lane & j) == 0) == sortsDown ? 8 + lane : lane;  // 8 + lane: from the larger values
}

template <int j, int k, bool registerDown>
__attribute__((always_inline)) inline void mergeLanes(Vector &value)
{
    Vector larger = value, smaller = value;
    const Vector partner = __builtin_shufflevector(value, value, 0 ^ j, 1 ^ j, 2 ^ j, 3 ^ j, 4 ^ j, 5 ^ j, 6 ^ j, 7 ^ j);
    keepLarger(larger, partner);
    keepSmaller(smaller, partner);
    value = __builtin_shufflevector(smaller, larger, pick(0, j, k, registerDown), pick(1, j, k, registerDown),
                                    pick(2, j, k, registerDown), pick(3, j, k, registerDown),
                                    pick(4, j, k, registerDown), pick(5, j, k, registerDown),
                                    pick(6, j, k, registerDown), pick(7, j, k, registerDown));
}

// One step of the merge of blocks of k over R registers: every place i
// meets place i ^ j.
template <int k, int j, int R>
__attribute__((always_inline)) inline void step(Vector (&x)[R])
{
    if constexpr (j >= 8) {
        constexpr int apart = j / 8;
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) {
            if (r & apart)
                continue;
            Vector larger = x[r], smaller = x[r];
            keepLarger(larger, x[r + apart]);
            keepSmaller(smaller, x[r + apart]);
            const bool registerDown = down(r * 8, k);
            x[r + apart] = registerDown ? smaller : larger;
            x[r] = registerDown ? larger : smaller;
        }
    } else {
#pragma GCC unroll 16
        for (int r = 0; r < R; ++r) {
            if (down(r * 8, k))
                mergeLanes<j, k, true>(x[r]);
            else
                mergeLanes<j, k, false>(x[r]);
        }
    }
}

template <int k, int j, int R>
__attribute__((always_inline)) inline void steps(Vector (&x)[R])
{
    step<k, j>(x);
    if constexpr (j > 1)
        steps<k, j / 2>(x);
}

template <int k, int R>
__attribute__((always_inline)) inline void merges(Vector (&x)[R])
{
    steps<k, k / 2>(x);
    if constexpr (k < 8 * R)
        merges<k * 2>(x);
}

}  // namespace bitonic

// Sorts values[0 .. count-1] (count <= 8 R; no NaN) into non-increasing
// order in R registers. values must have room for 8 R doubles: the places
// from count on are filled with -inf, which sorts last, and hold it
// afterwards.
template <int R>
__attribute__((always_inline)) inline void sortBitonic(double *values, int32_t count)
{
    for (int32_t i = count; i < 8 * R; ++i)
        values[i] = -HUGE_VAL;
    bitonic::Vector x[R];
    memcpy(x, values, sizeof x);
    bitonic::merges<2>(x);
    memcpy(values, x, sizeof x);
}

#endif

}  // namespace detail
}  // namespace conetools

#endif
