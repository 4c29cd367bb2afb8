// Up to 128 magnitudes sorted into non-increasing order in sixteen registers
// of eight lanes, by a bitonic network: every comparison is a lane maximum
// and minimum, so no branch depends on the values, where a radix sort of a
// hundred values spends most of its time clearing and summing its counts.
// Magnitudes hold no NaN, so a maximum and a minimum give the same bits in
// any order, and equal magnitudes may end in any order (2 in the argument
// of max_norm_rule.h). Only for the AVX-512 path (max_norm_paths.cpp).
#ifndef CONETOOLS_BITONIC_SORT_H
#define CONETOOLS_BITONIC_SORT_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../common/instruction_sets.h"
#include "../common/lane_instructions.h"
#include "group_steps.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// The most magnitudes the network sorts: sixteen registers of eight.
constexpr int32_t bitonicPlaces = sortFewUpTo;

namespace bitonic {

typedef Lanes<8>::Vector Vector;

// Place i of a sequence being merged in blocks of k sorts down when
// (i & k) == 0, up otherwise; all of the last block of 128 sorts down.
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

// One step of the merge of blocks of k: every place i meets place i ^ j.
template <int k, int j>
__attribute__((always_inline)) inline void step(Vector (&x)[16])
{
    if constexpr (j >= 8) {
        constexpr int apart = j / 8;
#pragma GCC unroll 16
        for (int r = 0; r < 16; ++r) {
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
        for (int r = 0; r < 16; ++r) {
            if (down(r * 8, k))
                mergeLanes<j, k, true>(x[r]);
            else
                mergeLanes<j, k, false>(x[r]);
        }
    }
}

template <int k, int j>
__attribute__((always_inline)) inline void steps(Vector (&x)[16])
{
    step<k, j>(x);
    if constexpr (j > 1)
        steps<k, j / 2>(x);
}

template <int k>
__attribute__((always_inline)) inline void merges(Vector (&x)[16])
{
    steps<k, k / 2>(x);
    if constexpr (k < bitonicPlaces)
        merges<k * 2>(x);
}

}  // namespace bitonic

// Sorts values[0 .. count-1] (count <= bitonicPlaces; no NaN) into
// non-increasing order. values must have room for bitonicPlaces doubles:
// the places from count on are filled with -inf, which sorts last, and
// hold it afterwards.
__attribute__((always_inline)) inline void sortBitonic(double *values, int32_t count)
{
    for (int32_t i = count; i < bitonicPlaces; ++i)
        values[i] = -HUGE_VAL;
    bitonic::Vector x[16];
    memcpy(x, values, sizeof x);
    bitonic::merges<2>(x);
    memcpy(values, x, sizeof x);
}

}  // namespace detail
}  // namespace conetools

#endif
#endif
