// Stores out of lanes: single lanes to scattered positions, and a block of
// groups' results to their members and bounds, in group order.
#ifndef CONETOOLS_LANE_WRITES_H
#define CONETOOLS_LANE_WRITES_H

#include <stddef.h>
#include <stdint.h>

#include "conetools/group_layout.h"
#include "lane_gathers.h"
#include "lane_vectors.h"
#include "sequences.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// y[targets[i]] = value[i] for each lane i in turn, the lanes taken from
// the register two at a time (see writeLanes).
template <typename Vector, size_t... p>
__attribute__((always_inline)) inline void storeLanes(double *y, const int32_t *targets, const Vector &value,
                                                      IndexSequence<p...>)
{
    const auto storePair = [&](auto P) __attribute__((always_inline)) {
        constexpr int i = decltype(P)::value * 2;
        const Lanes<2>::Vector pair = __builtin_shufflevector(value, value, i, i + 1);
        y[targets[i]] = pair[0];
        y[targets[i + 1]] = pair[1];
    };
    (storePair(IntConstant<static_cast<int>(p)>()), ...);
}

// Lanes 2p and 2p + 1 of each result, for each p in turn (see writeLanes).
template <bool run, int K, typename Vector, size_t... p>
__attribute__((always_inline)) inline void writeLanePairs(const GroupLayout &layout, int32_t g,
                                                          const Vector (&results)[K], const Vector &bound, double *y,
                                                          IndexSequence<p...>)
{
    const int32_t *block = layout.groupMembers + layout.groupStart[g];  // see gatherMember
    double *first = y + block[0];  // where a run of members starts
    const auto writePair = [&](auto P) __attribute__((always_inline)) {
        constexpr int i = decltype(P)::value * 2;
        Lanes<2>::Vector pairs[K];
#pragma GCC unroll 32
        for (int j = 0; j < K; ++j)
            pairs[j] = __builtin_shufflevector(results[j], results[j], i, i + 1);
        const Lanes<2>::Vector bounds = __builtin_shufflevector(bound, bound, i, i + 1);
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const int32_t *group = block + (i + h) * K;
#pragma GCC unroll 32
            for (int j = 0; j < K; ++j) {
                if constexpr (run)
                    first[(i + h) * K + j] = pairs[j][h];
                else
                    y[group[j]] = pairs[j][h];
            }
            y[layout.n + g + i + h] = bounds[h];
        }
    };
    (writePair(IntConstant<static_cast<int>(p)>()), ...);
}

// Writes the outcome of groups g .. g + W - 1, each of K members: lane i's
// results[j] to its member j and its bound[i] to its bound, group by group
// in ascending order, so that a variable in several groups keeps the later
// group's value. The lanes are taken from the registers two at a time:
// storing the vectors to memory and reading single lanes back makes every
// read wait on a wide store.
// run: the groups' members form one run (gatherBlock, lane_gathers.h,
// which looks for one in blocks of more than runBlocksAbove members), then
// written at fixed offsets from the run's first, without the indices. At
// fixed offsets, the compiler moves smaller blocks' lane extraction ahead
// of the stores and spills it, which measured slower (bench/RESULTS.md).
template <int K, typename Vector>
__attribute__((always_inline)) inline void writeLanes(const GroupLayout &layout, int32_t g, const Vector (&results)[K],
                                                      const Vector &bound, double *y, bool run)
{
    constexpr int W = sizeof(Vector) / sizeof(double);
    // The member indices were read for the gather already; reading them
    // again is cheaper than keeping up to 128 of them live across the block.
    __asm__ volatile("" ::: "memory");
    if (K > runBlocksAbove && run)
        writeLanePairs<true>(layout, g, results, bound, y, MakeIndexSequence<W / 2>());
    else
        writeLanePairs<false>(layout, g, results, bound, y, MakeIndexSequence<W / 2>());
}

}  // namespace detail
}  // namespace conetools

#endif

#endif
