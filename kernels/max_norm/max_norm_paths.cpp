// boxclamp on each instruction-set path, all compiled here: the whole call
// (consecutive groups of equal size in blocks of the path's lanes,
// block_projection.h; every other group alone) and the steps of one group
// that have wide forms (group_steps.h), which the group's rule, the
// candidate search and the reference take from the same path. Nowhere else
// is a path's code compiled for its target or chosen.
//
// The lane forms are inlined into the functions of their width, so no vector
// crosses a call; GCC's note that a 256-bit vector returned without AVX
// would pass otherwise is off.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"
#include "../common/instruction_sets.h"
#include "../common/lane_gathers.h"
#include "../common/lane_instructions.h"
#include "../common/project_in_blocks.h"
#include "sorting_networks.h"
#include "block_projection.h"
#include "compaction.h"
#include "gathered_group.h"
#include "group_outcome.h"
#include "group_steps.h"
#include "max_norm_on_path.h"

namespace conetools {
namespace detail {

namespace {

void gatherRestInOrder(const double *x, const int32_t *members, int32_t first, double *memberValues,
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

// The whole call on a path: runs of equal groups in blocks of its lanes,
// every other group alone with the path's steps. A function of its own
// for each path, which the choice of path calls.
template <typename Path>
__attribute__((noinline)) void projectCallOn(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    projectInBlocks<Path::lanes>(
        layout, y,
        [&](auto K, int32_t g, int32_t blocks) {
            Path::template project<decltype(K)::value>(layout, g, blocks, y, scratch);
        },
        [&](int32_t g) { projectMaxNormGroupOn(Path::set, layout, g, y, scratch); });
}

// Stamps a path's code, compiled with the instructions its ATTRIBUTES give:
// its blocks of BLOCK_LANES lanes, one function for each group size K, and
// its steps for one group, of GROUP_LANES lanes (a register's width). Each
// function starts a cache line, so that the alignment of its loops, and
// with it their speed, does not shift with the size of the code placed
// before it.
#define CONETOOLS_MAX_NORM_PATH(PATH, ATTRIBUTES, BLOCK_LANES, GROUP_LANES)                                           \
    struct PATH##Path {                                                                                               \
        static constexpr int lanes = BLOCK_LANES;                                                                     \
        static constexpr InstructionSet set = InstructionSet::PATH;                                                   \
        template <int K>                                                                                              \
        ATTRIBUTES __attribute__((noinline)) static void project(const GroupLayout &layout, int32_t g,                \
                                                                 int32_t blocks, double *y,                           \
                                                                 const MaxNormScratch &scratch)                       \
        {                                                                                                             \
            projectBlocks<BLOCK_LANES, K>(layout, g, blocks,                                                          \
                                          [&](int32_t first, const auto &values) __attribute__((always_inline)) {     \
                                              projectBlock<BLOCK_LANES, K>(layout, first, values, y, scratch, set);   \
                                          });                                                                         \
        }                                                                                                             \
        ATTRIBUTES static void gatherRest(const double *x, const int32_t *members, int32_t first,                     \
                                          double *memberValues, GatheredGroup &group)                                 \
        {                                                                                                             \
            gatherRestInLanes<GROUP_LANES>(x, members, first, memberValues, group);                                   \
        }                                                                                                             \
        ATTRIBUTES static void keepAbove(const double *source, int32_t n, double threshold, double *target,           \
                                         int32_t &count, KeptSummary &summary)                                        \
        {                                                                                                             \
            keepAboveInLanes<GROUP_LANES>(source, n, threshold, target, count, summary);                              \
        }                                                                                                             \
        ATTRIBUTES static void clamp(const GroupLayout &layout, int32_t g, double *y, const double *memberValues,     \
                                     double c)                                                                        \
        {                                                                                                             \
            clampWithLanes<GROUP_LANES>(layout, g, y, memberValues, c);                                               \
        }                                                                                                             \
    };

CONETOOLS_MAX_NORM_PATH(sse2, __attribute__((aligned(64))), 2, 2)
CONETOOLS_MAX_NORM_PATH(avx2, __attribute__((target("avx2"), aligned(64))), 4, 4)
CONETOOLS_MAX_NORM_PATH(avx512, __attribute__((target("avx512f"), aligned(64))), 8, 8)
#undef CONETOOLS_MAX_NORM_PATH

__attribute__((target("avx512f"))) void sortFewAvx512(double *values, int32_t count)
{
    sortBitonic(values, count);
}

// Each path's steps for one group. With AVX-512, eight lanes with their
// masks in mask registers (kept as vectors, GCC takes 512-bit comparisons
// apart); with SSE2, two lanes, which beat the scalar candidate search, and
// a group's members read one at a time (not by its stamped gatherRest): two
// lanes gain nothing over the scalar pass's four running maxima and sums.
const GroupSteps sse2Steps = {gatherRestInOrder, sse2Path::keepAbove, sse2Path::clamp, nullptr};
const GroupSteps avx2Steps = {avx2Path::gatherRest, avx2Path::keepAbove, avx2Path::clamp, nullptr};
const GroupSteps avx512Steps = {avx512Path::gatherRest, avx512Path::keepAbove, avx512Path::clamp, sortFewAvx512};

#else

void clampInOrder(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c)
{
    clampMembers(layout, g, 0, y, memberValues, c);
    y[layout.n + g] = c;
}

void projectCallInOrder(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    projectGroups(layout, y, [&](const GroupLayout &l, int32_t g, double *out) {
        projectMaxNormGroupOn(InstructionSet::sse2, l, g, out, scratch);
    });
}

const GroupSteps inOrderSteps = {gatherRestInOrder, keepAbove, clampInOrder, nullptr};

#endif

}  // namespace

const GroupSteps &groupSteps(InstructionSet set)
{
#if CONETOOLS_LANES
    switch (set) {
    case InstructionSet::sse2: break;
    case InstructionSet::avx2: return avx2Steps;
    case InstructionSet::avx512: return avx512Steps;
    }
    return sse2Steps;
#else
    (void)set;
    return inOrderSteps;
#endif
}

void projectMaxNormGroupsOn(InstructionSet set, const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
#if CONETOOLS_LANES
    // The target, chosen once for the call.
    switch (set) {
    case InstructionSet::sse2: projectCallOn<sse2Path>(layout, y, scratch); return;
    case InstructionSet::avx2: projectCallOn<avx2Path>(layout, y, scratch); return;
    case InstructionSet::avx512: projectCallOn<avx512Path>(layout, y, scratch); return;
    }
#else
    (void)set;
    projectCallInOrder(layout, y, scratch);
#endif
}

}  // namespace detail

void projectMaxNormGroups(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
    detail::projectMaxNormGroupsOn(detail::widestInstructionSet(), layout, y, scratch);
}

}  // namespace conetools
