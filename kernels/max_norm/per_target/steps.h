// Compiled once per target (body.h). The steps whose form depends on the
// target, each compiled with the target's instructions and called, not
// inlined, by the scalar rest of the body; what each target has is read
// from its row (traits, targets.h). With two lanes, the lanes beat the
// scalar candidate search and clamp, but a group's members are read one at
// a time: two lanes gain nothing over the scalar pass's four running maxima
// and sums. With AVX-512, 33 to 128 candidates take the bitonic networks;
// their masks stay in mask registers throughout (lanes_x86.h).
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "conetools/group_layout.h"
#include "../../common/double_selections.h"
#include "../../common/lane_gathers.h"
#include "../../common/lane_primitives.h"
#include "../../common/targets.h"
#include "../compaction.h"
#include "../gathered_group.h"
#include "../group_outcome.h"
#include "../sorting_networks.h"

#ifndef CONETOOLS_TARGET_INCLUDES_ONLY

// The forms of the steps for W lanes, W = 0 the scalar forms.

// The pass over members[first .. group.k - 1]: W at a time, then the rest,
// fewer than a register, one at a time. The scalar pass also sums its four
// maxima; after the lanes that sum covers only the rest, not a lane's
// members, so the lanes' own bound (laneLargestSum) stands and the rest's
// is left unused.
template <int W>
__attribute__((always_inline)) inline void gatherRestIn(const double *x, const int32_t *members, int32_t first,
                                                        double *memberValues, GatheredGroup &group)
{
#if CONETOOLS_LANES
    if constexpr (W > 0) {
        first = gatherInLanes<thisTarget>(x, members, first, memberValues, group);
        double restLargestSum;
        gatherMembers(x, members, first, group.k, memberValues, group.largest, group.smallest, group.sumEstimate,
                      restLargestSum);
        return;
    }
#endif
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.smallest, group.sumEstimate,
                  group.laneLargestSum);
}

template <int W>
__attribute__((always_inline)) inline void keepAboveIn(const double *source, int32_t n, double threshold,
                                                       double *target, int32_t &count, KeptSummary &summary)
{
#if CONETOOLS_LANES
    if constexpr (W > 0) {
        keepAboveInLanes<thisTarget>(source, n, threshold, target, count, summary);
        return;
    }
#endif
    keepAboveScalar(source, n, threshold, target, count, summary);
}

template <int W>
__attribute__((always_inline)) inline void clampIn(const GroupLayout &layout, int32_t g, double *y,
                                                   const double *memberValues, double c)
{
    int32_t first = 0;
#if CONETOOLS_LANES
    if constexpr (W > 0) {
        first = clampInLanes<W>(layout, g, y, memberValues, c);
        // The rest runs legacy SSE code, which would wait on the wide
        // registers' upper halves (see finishKeepAbove).
        if constexpr (traits.clearsUpperHalves)
            clearUpperHalves();
    }
#endif
    clampMembers(layout, g, first, y, memberValues, c);
    y[layout.n + g] = c;
}

// A register's lanes for one group's steps; 0 on a build without lanes,
// which runs the scalar forms.
constexpr int groupLanes = CONETOOLS_LANES ? traits.lanes : 0;

// Reads the members at members[first .. group.k - 1] into memberValues and
// adds them to group, as gatherMembers does (gathered_group.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void gatherRest(const double *x, const int32_t *members, int32_t first,
                                                                 double *memberValues, GatheredGroup &group)
{
    gatherRestIn<traits.maxNormGatherLanes>(x, members, first, memberValues, group);
}

// keepAboveScalar (compaction.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void keepAbove(const double *source, int32_t n, double threshold,
                                                                double *target, int32_t &count, KeptSummary &summary)
{
    keepAboveIn<groupLanes>(source, n, threshold, target, count, summary);
}

// zeroGroup (group_outcome.h), with the stores side by side where the
// members form a run (formRun), as most of a solver's groups are zero at
// convergence.
CONETOOLS_TARGET_LANES __attribute__((noinline)) void zero(const GroupLayout &layout, int32_t g, double *y)
{
#if CONETOOLS_LANES
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    if (formRun<traits.lanes>(members, k)) {
        memset(y + members[0], 0, static_cast<size_t>(k) * sizeof(double));  // +0.0 is all zero bits
        y[layout.n + g] = 0.0;
        return;
    }
#endif
    zeroGroup(layout, g, y);
}

// Clamps group g's members to [-c, c] and sets its bound to c: a clip whose
// cutoff exceeds c (8 in the argument of max_norm_rule.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void clamp(const GroupLayout &layout, int32_t g, double *y,
                                                            const double *memberValues, double c)
{
    clampIn<groupLanes>(layout, g, y, memberValues, c);
}

#if defined(CONETOOLS_BITONIC_NETWORK)
// Where the target has the bitonic networks (traits.hasBitonicNetwork, the
// only caller's condition): sorts values[0 .. count-1], bitonicAbove <
// count <= bitonicUpTo magnitudes without NaN, into non-increasing order,
// using values up to place 64 (up to bitonicHalfUpTo of them) or 128 as
// room (sorting_networks.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void sortByBitonic(double *values, int32_t count)
{
    if constexpr (traits.hasBitonicNetwork) {
        if (count <= bitonicHalfUpTo)
            sortBitonic<bitonicHalfUpTo / 8>(values, count);
        else
            sortBitonic<bitonicUpTo / 8>(values, count);
    }
}
#else
static_assert(!traits.hasBitonicNetwork, "the bitonic network is built on the x86 builds only");
#endif

#define CONETOOLS_MAX_NORM_STEPS
#endif
