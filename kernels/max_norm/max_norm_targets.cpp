// boxclamp on each instruction-set target: the rule's body (per_target/)
// compiled once per target, in the target's namespace, after the target's
// steps, the only code that differs between them; and the choice of target,
// once per call, by a switch. Nowhere else is code compiled for a target or
// a target chosen.
//
// CONETOOLS_TARGET_LANES compiles a function that uses the target's
// registers for the target; CONETOOLS_TARGET_SCALAR marks the rest of the
// body, which stays SSE2 code on every x86 target: its spelled-out scalar
// instructions (larger, smaller) are legacy SSE, which would wait on the
// wide registers' upper halves inside code the compiler had widened
// (bench/RESULTS.md), and the steps clear those halves before they return.
// Both start a function on a cache line, so that the alignment of its
// loops, and with it their speed, does not shift with the size of the code
// placed before it. The lane forms
// are inlined into the functions of their width, so no vector crosses a
// call; GCC's note that a 256-bit vector returned without AVX would pass
// otherwise is off.
#pragma GCC diagnostic ignored "-Wpsabi"

#include <math.h>
#include <string.h>

#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"
#include "../common/double_selections.h"
#include "../common/instruction_sets.h"
#include "../common/lane_gathers.h"
#include "../common/lane_instructions.h"
#include "../common/project_in_blocks.h"
#include "block_projection.h"
#include "compaction.h"
#include "documented_sort.h"
#include "gathered_group.h"
#include "group_outcome.h"
#include "level_search.h"
#include "magnitude_heap.h"
#include "magnitude_sort.h"
#include "max_norm_on_path.h"
#include "scratch_layout.h"
#include "sorting_networks.h"

namespace conetools {
namespace detail {

namespace {

// The targets' forms of the steps.

__attribute__((always_inline)) inline void gatherRestInOrder(const double *x, const int32_t *members,
                                                             int32_t first, double *memberValues,
                                                             GatheredGroup &group)
{
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.smallest, group.sumEstimate,
                  group.laneLargestSum);
}

#if CONETOOLS_LANES

// Each step of W lanes; the members a register does not fill go one at a
// time.
template <int W>
__attribute__((always_inline)) inline void gatherRestInLanes(const double *x, const int32_t *members, int32_t first,
                                                             double *memberValues, GatheredGroup &group)
{
    first = gatherInLanes<W>(x, members, first, memberValues, group);
    double tailLargestSum;  // the lanes' bound is kept
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.smallest, group.sumEstimate,
                  tailLargestSum);
}

template <int W>
__attribute__((always_inline)) inline void clampWithLanes(const GroupLayout &layout, int32_t g, double *y,
                                                          const double *memberValues, double c)
{
    const int32_t first = clampInLanes<W>(layout, g, y, memberValues, c);
    // The rest runs legacy SSE code, which would wait on the wide
    // registers' upper halves (see finishKeepAbove).
    if constexpr (W > 2)
        clearUpperHalves();
    clampMembers(layout, g, first, y, memberValues, c);
    y[layout.n + g] = c;
}

// SSE2: two lanes, which beat the scalar candidate search; a group's
// members are read one at a time: two lanes gain nothing over the scalar
// pass's four running maxima and sums.
namespace sse2 {
#define CONETOOLS_TARGET_LANES __attribute__((aligned(64)))
#define CONETOOLS_TARGET_SCALAR __attribute__((aligned(64)))
constexpr int blockLanes = 2;
CONETOOLS_TARGET_LANES __attribute__((noinline)) void gatherRest(const double *x, const int32_t *members, int32_t first,
                                                                 double *memberValues, GatheredGroup &group)
{
    gatherRestInOrder(x, members, first, memberValues, group);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void keepAbove(const double *source, int32_t n, double threshold,
                                                                double *target, int32_t &count, KeptSummary &summary)
{
    keepAboveInLanes<2>(source, n, threshold, target, count, summary);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void clamp(const GroupLayout &layout, int32_t g, double *y,
                                                            const double *memberValues, double c)
{
    clampWithLanes<2>(layout, g, y, memberValues, c);
}
constexpr bool hasSortFew = false;
inline void sortFew(double *, int32_t) {}
#include "per_target/body.h"
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR
}  // namespace sse2

// AVX2: four lanes throughout.
namespace avx2 {
#define CONETOOLS_TARGET_LANES __attribute__((target("avx2"), aligned(64)))
#define CONETOOLS_TARGET_SCALAR __attribute__((aligned(64)))
constexpr int blockLanes = 4;
CONETOOLS_TARGET_LANES __attribute__((noinline)) void gatherRest(const double *x, const int32_t *members, int32_t first,
                                                                 double *memberValues, GatheredGroup &group)
{
    gatherRestInLanes<4>(x, members, first, memberValues, group);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void keepAbove(const double *source, int32_t n, double threshold,
                                                                double *target, int32_t &count, KeptSummary &summary)
{
    keepAboveInLanes<4>(source, n, threshold, target, count, summary);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void clamp(const GroupLayout &layout, int32_t g, double *y,
                                                            const double *memberValues, double c)
{
    clampWithLanes<4>(layout, g, y, memberValues, c);
}
constexpr bool hasSortFew = false;
inline void sortFew(double *, int32_t) {}
#include "per_target/body.h"
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR
}  // namespace avx2

// AVX-512: eight lanes with their masks in mask registers (kept as vectors,
// GCC takes 512-bit comparisons apart), and the bitonic network.
namespace avx512 {
#define CONETOOLS_TARGET_LANES __attribute__((target("avx512f"), aligned(64)))
#define CONETOOLS_TARGET_SCALAR __attribute__((aligned(64)))
constexpr int blockLanes = 8;
CONETOOLS_TARGET_LANES __attribute__((noinline)) void gatherRest(const double *x, const int32_t *members, int32_t first,
                                                                 double *memberValues, GatheredGroup &group)
{
    gatherRestInLanes<8>(x, members, first, memberValues, group);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void keepAbove(const double *source, int32_t n, double threshold,
                                                                double *target, int32_t &count, KeptSummary &summary)
{
    keepAboveInLanes<8>(source, n, threshold, target, count, summary);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void clamp(const GroupLayout &layout, int32_t g, double *y,
                                                            const double *memberValues, double c)
{
    clampWithLanes<8>(layout, g, y, memberValues, c);
}
constexpr bool hasSortFew = true;
CONETOOLS_TARGET_LANES __attribute__((noinline)) void sortFew(double *values, int32_t count)
{
    sortBitonic(values, count);
}
#include "per_target/body.h"
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR
}  // namespace avx512

#else

// The scalar code, on every build without lanes.
namespace inOrder {
#define CONETOOLS_TARGET_LANES
#define CONETOOLS_TARGET_SCALAR
CONETOOLS_TARGET_LANES __attribute__((noinline)) void gatherRest(const double *x, const int32_t *members, int32_t first,
                                                                 double *memberValues, GatheredGroup &group)
{
    gatherRestInOrder(x, members, first, memberValues, group);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void keepAbove(const double *source, int32_t n, double threshold,
                                                                double *target, int32_t &count, KeptSummary &summary)
{
    keepAboveInOrder(source, n, threshold, target, count, summary);
}
CONETOOLS_TARGET_LANES __attribute__((noinline)) void clamp(const GroupLayout &layout, int32_t g, double *y,
                                                            const double *memberValues, double c)
{
    clampMembers(layout, g, 0, y, memberValues, c);
    y[layout.n + g] = c;
}
constexpr bool hasSortFew = false;
inline void sortFew(double *, int32_t) {}
#include "per_target/body.h"
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR
}  // namespace inOrder

#endif

}  // namespace

// The target, chosen once for the call.

void projectMaxNormGroupsOn(InstructionSet set, const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: sse2::projectCall(layout, y, scratch); return;
    case InstructionSet::avx2: avx2::projectCall(layout, y, scratch); return;
    case InstructionSet::avx512: avx512::projectCall(layout, y, scratch); return;
    }
#else
    (void)set;
    inOrder::projectCall(layout, y, scratch);
#endif
}

void projectMaxNormGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: sse2::projectGroup(layout, g, y, scratch); return;
    case InstructionSet::avx2: avx2::projectGroup(layout, g, y, scratch); return;
    case InstructionSet::avx512: avx512::projectGroup(layout, g, y, scratch); return;
    }
#else
    (void)set;
    inOrder::projectGroup(layout, g, y, scratch);
#endif
}

GatheredGroup gatherGroupOn(InstructionSet set, const GroupLayout &layout, int32_t g, double *memberValues)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: break;
    case InstructionSet::avx2: return avx2::gatherGroup(layout, g, memberValues);
    case InstructionSet::avx512: return avx512::gatherGroup(layout, g, memberValues);
    }
    return sse2::gatherGroup(layout, g, memberValues);
#else
    (void)set;
    return inOrder::gatherGroup(layout, g, memberValues);
#endif
}

bool sortFewOn(InstructionSet set, double *values, int32_t count)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: break;
    case InstructionSet::avx2: avx2::sortFew(values, count); return avx2::hasSortFew;
    case InstructionSet::avx512: avx512::sortFew(values, count); return avx512::hasSortFew;
    }
    sse2::sortFew(values, count);
    return sse2::hasSortFew;
#else
    (void)set;
    inOrder::sortFew(values, count);
    return inOrder::hasSortFew;
#endif
}

}  // namespace detail

void projectMaxNormGroups(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    detail::projectMaxNormGroupsOn(detail::widestInstructionSet(), layout, y, scratch);
}

}  // namespace conetools
