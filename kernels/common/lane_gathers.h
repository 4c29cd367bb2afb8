// Loads into lanes: one member position across consecutive groups, a run of
// positions of one group, and a block of groups' members.
#ifndef CONETOOLS_LANE_GATHERS_H
#define CONETOOLS_LANE_GATHERS_H

#include <stddef.h>
#include <stdint.h>

#include "conetools/group_layout.h"
#include "lane_vectors.h"
#include "sequences.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// A vector of W lanes, lane i from load(i), built from scalar loads (a
// wide load of values just stored one by one would stall): two loads make
// a pair, pairs are put side by side, rather than lane by lane into one
// register, where each lane would wait on the one before.
template <typename Vector, typename Load, size_t... p>
__attribute__((always_inline)) inline void buildLanes(Vector &value, Load load, IndexSequence<p...>)
{
    typedef Lanes<2>::Vector Pair;
    const Pair pairs[] = {Pair{load(2 * p), load(2 * p + 1)}...};
    if constexpr (sizeof...(p) == 1) {
        value = pairs[0];
    } else if constexpr (sizeof...(p) == 2) {
        value = __builtin_shufflevector(pairs[0], pairs[1], 0, 1, 2, 3);
    } else {
        static_assert(sizeof...(p) == 4, "two, four or eight lanes");
        const Lanes<4>::Vector low = __builtin_shufflevector(pairs[0], pairs[1], 0, 1, 2, 3);
        const Lanes<4>::Vector high = __builtin_shufflevector(pairs[2], pairs[3], 0, 1, 2, 3);
        value = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

// Member j of each of W consecutive groups of K members, one per lane.
// Such groups own consecutive runs of the member list, so group i's
// members start at block + i * K: one base register for the whole block.
template <int K, typename Vector, size_t... lane>
__attribute__((always_inline)) inline void gatherMember(Vector &value, const double *x, const int32_t *block, int j,
                                                        IndexSequence<lane...>)
{
    buildLanes(value, [&](size_t i) __attribute__((always_inline)) { return x[block[static_cast<int>(i) * K + j]]; },
               MakeIndexSequence<sizeof...(lane) / 2>());
}

// Members at positions[0 .. W-1], one per lane.
template <typename Vector, size_t... lane>
__attribute__((always_inline)) inline void gatherPositions(Vector &value, const double *x, const int32_t *members,
                                                           int32_t first, IndexSequence<lane...>)
{
    buildLanes(value, [&](size_t i) __attribute__((always_inline)) { return x[members[first + static_cast<int32_t>(i)]]; },
               MakeIndexSequence<sizeof...(lane) / 2>());
}

// The members of groups g .. g + W - 1, each of K members: values[j] holds
// member j of each.
template <int W, int K>
__attribute__((always_inline)) inline void gatherBlock(const GroupLayout &layout, int32_t g,
                                                       typename Lanes<W>::Vector (&values)[K])
{
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j)
        gatherMember<K>(values[j], layout.x, layout.groupMembers + layout.groupStart[g], j,
                        MakeIndexSequence<W>());
}

}  // namespace detail
}  // namespace conetools

#endif

#endif
