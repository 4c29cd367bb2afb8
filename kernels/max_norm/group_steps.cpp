// The lane forms are inlined into the functions of their width, so no vector
// crosses a call; GCC's note that a 256-bit vector returned without AVX
// would pass otherwise is off.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "group_steps.h"

#include "bitonic_sort.h"
#include "compaction.h"
#include "gathered_group.h"
#include "group_outcome.h"

namespace conetools {
namespace detail {

namespace {

void gatherRestInOrder(const double *x, const int32_t *members, int32_t first, double *memberValues,
                       GatheredGroup &group)
{
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sumEstimate, group.laneLargestSum);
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
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.sumEstimate, tailLargestSum);
}

template <int W>
__attribute__((always_inline)) inline void clampWithLanes(const GroupLayout &layout, int32_t g, double *y,
                                                          const double *memberValues, double c)
{
    const int32_t first = clampInLanes<W>(layout, g, y, memberValues, c);
    clampMembers(layout, g, first, y, memberValues, c);
    y[layout.n + g] = c;
}

// Stamps the three steps of W lanes as functions of one path, SUFFIX, whose
// attributes ATTRIBUTES give the instructions they may use.
#define CONETOOLS_GROUP_STEPS(SUFFIX, ATTRIBUTES, W)                                                              \
    ATTRIBUTES void gatherRest##SUFFIX(const double *x, const int32_t *members, int32_t first, double *memberValues, \
                                       GatheredGroup &group)                                                      \
    {                                                                                                             \
        gatherRestInLanes<W>(x, members, first, memberValues, group);                                             \
    }                                                                                                             \
    ATTRIBUTES void keepAbove##SUFFIX(const double *source, int32_t n, double threshold, double *target,          \
                                      int32_t &count, KeptSummary &kept)                                          \
    {                                                                                                             \
        keepAboveInLanes<W>(source, n, threshold, target, count, kept);                                           \
    }                                                                                                             \
    ATTRIBUTES void clamp##SUFFIX(const GroupLayout &layout, int32_t g, double *y, const double *memberValues,    \
                                  double c)                                                                       \
    {                                                                                                             \
        clampWithLanes<W>(layout, g, y, memberValues, c);                                                         \
    }

CONETOOLS_GROUP_STEPS(Avx512, __attribute__((target("avx512f"))), 8)
CONETOOLS_GROUP_STEPS(Avx2, __attribute__((target("avx2"))), 4)
#undef CONETOOLS_GROUP_STEPS

__attribute__((target("avx512f"))) void sortFewAvx512(double *values, int32_t count)
{
    sortBitonic(values, count);
}

void keepAboveSse2(const double *source, int32_t n, double threshold, double *target, int32_t &count,
                   KeptSummary &kept)
{
    keepAboveInLanes<2>(source, n, threshold, target, count, kept);
}

void clampSse2(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c)
{
    clampWithLanes<2>(layout, g, y, memberValues, c);
}

// By InstructionSet. With SSE2 the members are read one at a time: two
// lanes gain nothing over the scalar pass's four running maxima and sums.
const GroupSteps steps[] = {
    {gatherRestInOrder, keepAboveSse2, clampSse2, nullptr},
    {gatherRestAvx2, keepAboveAvx2, clampAvx2, nullptr},
    {gatherRestAvx512, keepAboveAvx512, clampAvx512, sortFewAvx512},
};

#else

void clampInOrder(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c)
{
    clampMembers(layout, g, 0, y, memberValues, c);
    y[layout.n + g] = c;
}

const GroupSteps steps[] = {{gatherRestInOrder, keepAbove, clampInOrder, nullptr}};

#endif

}  // namespace

const GroupSteps &groupSteps(InstructionSet set)
{
#if CONETOOLS_LANES
    return steps[static_cast<int>(set)];
#else
    (void)set;
    return steps[0];
#endif
}

}  // namespace detail
}  // namespace conetools
