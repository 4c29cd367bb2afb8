// Loads into lanes: one member position across consecutive groups, a run of
// positions of one group, and a block of groups' members; and the test for
// members that are consecutive variables, whose values load without their
// indices.
#ifndef CONETOOLS_LANE_GATHERS_H
#define CONETOOLS_LANE_GATHERS_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>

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

// The test of formRun, a register of indices at a time: as many as a
// register of W doubles holds, 2W, so that each step is one of the
// target's own instructions; as unsigned numbers, so that no sum
// overflows. A count that is not a multiple of 2W ends with the last 2W
// indices, overlapping the register before, so that no loop one index at a
// time remains (the compilers turn such loops into long vector code).
template <int W>
struct RunIndices {
    typedef uint32_t Vector __attribute__((vector_size(8 * W)));
};

// base, base + 1, ... in the lanes of counting: one broadcast and one
// addition.
template <typename Vector, size_t... lane>
__attribute__((always_inline)) inline void countFrom(Vector &counting, uint32_t base, IndexSequence<lane...>)
{
    counting = Vector{static_cast<uint32_t>(lane)...} + base;
}

// Whether any lane of differ is not zero: the register folded in halves
// down to four lanes, then those.
template <typename Vector, size_t... lane>
__attribute__((always_inline)) inline bool anyLane(const Vector &differ, IndexSequence<lane...>)
{
    constexpr size_t half = sizeof...(lane);
    if constexpr (half == 2) {
        return (differ[0] | differ[1] | differ[2] | differ[3]) != 0;
    } else {
        typedef uint32_t Half __attribute__((vector_size(4 * half)));
        const Half folded = __builtin_shufflevector(differ, differ, lane...) |
                            __builtin_shufflevector(differ, differ, (lane + half)...);
        return anyLane(folded, MakeIndexSequence<half / 2>());
    }
}

// Adds to differ where the register of indices at members + i differs
// from base + i, base + i + 1, ... (counting from base).
template <int W>
__attribute__((always_inline)) inline void addRunDifferences(typename RunIndices<W>::Vector &differ,
                                                             const int32_t *members, int32_t i,
                                                             const typename RunIndices<W>::Vector &counting)
{
    typename RunIndices<W>::Vector indices;
    memcpy(&indices, members + i, sizeof indices);
    differ |= indices ^ (counting + static_cast<uint32_t>(i));
}

// Whether members[0 .. count-1] are the consecutive variables members[0],
// members[0] + 1, ...: groups laid out as one slice of x, as solvers
// commonly lay out their groups. Their values are then read at fixed
// offsets from x + members[0], without loading the indices. Register by
// register, stopping at the first that differs, as members drawn otherwise
// mostly do at once; W is the target's lanes of doubles. Fewer than 2W
// members are not taken for a run, nor more than runsUpTo: the pass that
// read a group's members leaves that many indices in the first-level
// cache, and for more, reading them again cost more than it saved (one
// group of 100,000, bench/RESULTS.md). Nor are runs looked for with two
// lanes (runLanesFrom): there the test, four indices a step, cost about
// what it saved (SSE2's blocks of ten measured slower).
constexpr int32_t runsUpTo = 4096;
constexpr int runLanesFrom = 4;
template <int W>
__attribute__((always_inline)) inline bool formRun(const int32_t *members, int32_t count)
{
    typedef typename RunIndices<W>::Vector Indices;
    constexpr int32_t step = 2 * W;
    if (W < runLanesFrom || count < step || count > runsUpTo)
        return false;
    Indices counting;
    countFrom(counting, static_cast<uint32_t>(members[0]), MakeIndexSequence<2 * W>());
    int32_t i = 0;
    for (; i + step <= count; i += step) {
        Indices differ = {};
        addRunDifferences<W>(differ, members, i, counting);
        if (anyLane(differ, MakeIndexSequence<W>()))
            return false;
    }
    Indices differ = {};
    if (i < count)
        addRunDifferences<W>(differ, members, count - step, counting);
    return !anyLane(differ, MakeIndexSequence<W>());
}

// formRun for a block's Count members, a constant: every register's test
// taken, without a branch, then one for all.
template <int W, int32_t Count>
__attribute__((always_inline)) inline bool formRunOf(const int32_t *members)
{
    typedef typename RunIndices<W>::Vector Indices;
    constexpr int32_t step = 2 * W;
    if constexpr (W < runLanesFrom || Count < step) {
        return false;
    } else {
        Indices counting;
        countFrom(counting, static_cast<uint32_t>(members[0]), MakeIndexSequence<2 * W>());
        Indices differ = {};
#pragma GCC unroll 32
        for (int32_t i = 0; i + step <= Count; i += step)
            addRunDifferences<W>(differ, members, i, counting);
        if constexpr (Count % step != 0)
            addRunDifferences<W>(differ, members, Count - step, counting);
        return !anyLane(differ, MakeIndexSequence<W>());
    }
}

// Blocks of groups of more than this many members whose members form a
// run are written at fixed offsets too (writeLanes, lane_writes.h).
constexpr int runBlocksAbove = 16;

// The members of groups g .. g + W - 1, each of K members: values[j] holds
// member j of each. With runs, returns whether their members form one run
// (formRun), which are then read without their indices; else false.
template <int W, int K, bool runs>
__attribute__((always_inline)) inline bool gatherBlock(const GroupLayout &layout, int32_t g,
                                                       typename Lanes<W>::Vector (&values)[K])
{
    const int32_t *block = layout.groupMembers + layout.groupStart[g];
    if (runs && formRunOf<W, W * K>(block)) {
        const double *first = layout.x + block[0];
#pragma GCC unroll 32
        for (int j = 0; j < K; ++j)
            buildLanes(values[j], [&](size_t i) __attribute__((always_inline)) { return first[i * K + j]; },
                       MakeIndexSequence<W / 2>());
        return true;
    }
#pragma GCC unroll 32
    for (int j = 0; j < K; ++j)
        gatherMember<K>(values[j], layout.x, block, j, MakeIndexSequence<W>());
    return false;
}

}  // namespace detail
}  // namespace conetools

#endif

#endif
