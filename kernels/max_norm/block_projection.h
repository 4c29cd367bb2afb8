// A block of boxclamp's groups side by side: W consecutive groups of equal
// size K (up to the target's maxNormBlockGroupLimit members, targets.h) in vector
// registers, one member position per register and a group per lane. Each
// lane runs the level search itself, its magnitudes sorted by a fixed
// network (9 and 2 in the argument of max_norm_rule.h). Lanes are written
// back in group order. A block with a group outside the cone with a NaN
// magnitude takes the scalar rule group by group (6). Each target's body
// instantiates it (per_target/group.h).
#ifndef CONETOOLS_BLOCK_PROJECTION_H
#define CONETOOLS_BLOCK_PROJECTION_H

#include <math.h>
#include <string.h>

#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"
#include "../common/double_selections.h"
#include "../common/targets.h"
#include "../common/lane_primitives.h"
#include "../common/lane_writes.h"
#include "../common/project_in_blocks.h"
#include "level_search.h"
#include "sorting_networks.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// Each lane's level: c and its cutoff where found.
template <int W>
struct LaneLevels {
    typename Lanes<W>::Vector c = {}, cutoff = {};
    typename LaneMasks<W>::Mask found = {};
};

// The search's state for a block's lanes (searchInOrder): each lane's
// running sum, from the bounds t; the lanes outside the cone.
template <int W>
struct LaneSearch {
    typedef typename Lanes<W>::Vector Vector;
    typedef LaneMasks<W> M;
    typedef typename M::Mask Mask;
    Vector t;
    Mask outside;
    Vector s = {};
    Vector places = Vector{} + 2.0;

    // Every lane tries the next level (a division per lane: the lanes'
    // groups pass at different levels, so no level is skipped), and the
    // lanes that pass there for the first time take it. True once every
    // lane outside the cone has its level, after which later levels change
    // no lane; in random blocks of eight groups of ten that is mostly after
    // four to six of the ten.
    __attribute__((always_inline)) bool passes(const Vector &current, const Vector &next, LaneLevels<W> &levels)
    {
        const Vector zero = {};
        s = s + current;
        const Vector level = (t + s) / places;
        places = places + 1.0;
        const Mask passes = Mask(M::greater(level, zero) & M::greater(level, next) & ~levels.found);
        M::select(levels.c, passes, level, levels.c);
        M::select(levels.cutoff, passes, current, levels.cutoff);
        levels.found = Mask(levels.found | passes);
        return M::all(Mask(levels.found | ~outside));
    }
};

// A block's magnitudes, sorted by the network in each lane, then the
// appended 0: K levels, each its own code.
template <int W, int K>
struct LaneMagnitudes {
    typedef typename Lanes<W>::Vector Vector;
    static constexpr int levels = K;
    static constexpr bool sortedLanes = true;
    const Vector (&magnitudes)[K];

    __attribute__((always_inline)) Vector at(int32_t l) const { return magnitudes[l]; }
    __attribute__((always_inline)) Vector next(int32_t l) const { return l + 1 < K ? magnitudes[l + 1] : Vector{}; }
};

// Whether every lane outside the cone is zero beyond doubt (7): its bound
// outweighs all its magnitudes, summed in any order. Then the levels need
// no sort and no search, and none passes, as for most groups at a solver's
// convergence. The largest magnitude alone answers no for most blocks
// before any sum is taken; a NaN sum never answers yes.
template <int W, int K>
__attribute__((always_inline)) inline bool allZeroForCertain(const typename Lanes<W>::Vector (&magnitudes)[K],
                                                            const typename Lanes<W>::Vector &largest,
                                                            const typename Lanes<W>::Vector &t,
                                                            const typename LaneMasks<W>::Mask &outside)
{
    typedef typename Lanes<W>::Vector Vector;
    typedef LaneMasks<W> M;
    typedef typename M::Mask Mask;
    const Vector zero = {};
    if (!M::all(Mask(~outside | M::atLeast(zero, t + largest))))
        return false;
    // Two running sums, so that the additions do not wait on one chain.
    // Unrolled for every K: partly unrolled, the two sums live in memory.
    Vector sums[2] = {zero, zero};
#pragma GCC unroll 32
    for (int j = 0; j < K; ++j)
        sums[j % 2] = sums[j % 2] + magnitudes[j];
    const Vector sum = sums[0] + sums[1];
    const Vector margin = sum * (static_cast<double>(K) + 2) * sumErrorPerTerm;
    return M::all(Mask(~outside | M::atLeast(zero, t + sum + 2.0 * margin)));
}

// Groups g .. g + W - 1, each of K members (1 <= K <= maxNormBlockGroupLimit),
// their members gathered into values; single(g) is the scalar rule of
// group g; run: their members form one run (gatherBlock).
template <int W, int K, typename Single>
__attribute__((always_inline)) inline void projectBlock(const GroupLayout &layout, int32_t g,
                                                        const typename Lanes<W>::Vector (&values)[K], bool run,
                                                        double *y, Single single)
{
    typedef typename Lanes<W>::Vector Vector;
    typedef LaneMasks<W> M;
    typedef typename M::Mask Mask;
    typedef typename Lanes<W>::Mask Bits;  // a vector's bits, whatever the width's masks are
    const double *x = layout.x;

    const Vector zero = {};
    const Bits magnitudeBits = Bits{} + 0x7fffffffffffffffLL;  // all but the sign
    Vector magnitudes[K];
    Vector largest = zero - HUGE_VAL;
    Mask nan = {};
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        magnitudes[j] = (Vector)((Bits)values[j] & magnitudeBits);
        // A NaN magnitude loses.
        largest = largerOf(magnitudes[j], largest);
        nan = Mask(nan | M::unordered(magnitudes[j]));
    }
    Vector t;
    memcpy(&t, x + layout.n + g, sizeof t);
    const Mask outside = M::greater(largest, t);

    // Blocks of up to laneGroupLimit members sort and search without the
    // test: there it measured slower on the layouts that seldom pass it
    // (bench/RESULTS.md).
    bool zeroed = false;
    if constexpr (K > laneGroupLimit)
        zeroed = M::any(outside) && allZeroForCertain<W, K>(magnitudes, largest, t, outside);
    LaneLevels<W> levels;
    if (M::any(outside) && !zeroed) {
        sortByNetwork(magnitudes);
        LaneMagnitudes<W, K> source{magnitudes};
        LaneSearch<W> search{t, outside};
        int32_t l = 0;
        Vector current;
        searchInOrder(source, K, 0, search, l, current, levels);
    }
    const Vector c = levels.c, cutoff = levels.cutoff;
    const Mask found = levels.found;

    // Each lane's outcome as two numbers for one branch-free write per
    // member: members whose magnitude reaches least become +-level (as the
    // scalar clip, a value >= 0 takes +c, so -0 clips to +c), the rest keep
    // their value, and a zeroed group's bits are all cleared. Inside, least
    // is NaN, which no magnitude reaches.
    const Vector nanLanes = zero + NAN;
    Vector least, bound;
    M::select(least, Mask(outside & found), cutoff, nanLanes);
    const Mask keep = Mask(~(outside & ~found));
    M::select(bound, outside, c, t);  // c stayed 0 where no level passed
    Vector results[K];
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        const Vector magnitude = (Vector)((Bits)values[j] & magnitudeBits);
        Vector level = c;
        M::flipSign(level, M::negative(values[j]));
        M::select(results[j], M::atLeast(magnitude, least), level, values[j]);
        M::keepOnly(results[j], keep);
    }
    if (M::any(Mask(outside & nan))) {
        // Rare. The scalar rule gives the lanes' bits too, so the whole
        // block takes it, group by group: keeping the vectors across its
        // calls would cost every block.
        for (int i = 0; i < W; ++i)
            single(g + i);
        return;
    }
    writeLanes(layout, g, results, bound, y, run);
}

}  // namespace detail
}  // namespace conetools

#endif

#endif
