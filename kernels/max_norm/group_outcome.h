// Writing a group's outcome under the max-norm rule: inside the cone it is
// copied; clipped, the members whose magnitude reaches the cutoff become
// +-c and the bound c; or it is zero.
#ifndef CONETOOLS_GROUP_OUTCOME_H
#define CONETOOLS_GROUP_OUTCOME_H

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "../common/double_selections.h"
#include "../common/lane_gathers.h"
#include "../common/lane_primitives.h"
#include "../common/lane_writes.h"
#include "conetools/group_layout.h"
#include "level_search.h"

namespace conetools {
namespace detail {

inline void copyGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues)
{
    int32_t i = 0;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = memberValues[i++];
    y[layout.n + g] = layout.x[layout.n + g];
}

// Members whose magnitude reaches cutoff become +-c, the rest are copied;
// the bound becomes c.
inline void clipGroup(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c,
                      double cutoff)
{
    int32_t i = 0;
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
        const double value = memberValues[i++];
        // value >= 0 takes +c, so a -0.0 member clips to +c; a NaN member
        // is copied, as no comparison with it holds.
        y[layout.groupMembers[p]] = selectIfAtLeast(fabs(value), cutoff, signedLike(value, c), value);
    }
    y[layout.n + g] = c;
}

inline void zeroGroup(const GroupLayout &layout, int32_t g, double *y)
{
    for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
        y[layout.groupMembers[p]] = 0.0;
    y[layout.n + g] = 0.0;
}

// clipGroup for a group without NaN members whose cutoff exceeds c: a clamp
// to [-c, c] (8), and members below c keep their bits.
// The members from first on; a target's clamp (per_target/steps.h) takes
// the others a register at a time where it can.
inline void clampMembers(const GroupLayout &layout, int32_t g, int32_t first, double *y,
                         const double *memberValues, double c)
{
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    for (int32_t i = first; i < k; ++i)
        y[members[i]] = larger(smaller(memberValues[i], c), -c);
}

#if CONETOOLS_LANES
// The same clamp W members at a time, each lane exactly the scalar one
// (members are never NaN here); returns how many it took.
template <int W>
__attribute__((always_inline)) inline int32_t clampInLanes(const GroupLayout &layout, int32_t g, double *y,
                                                           const double *memberValues, double c)
{
    typedef typename Lanes<W>::Vector Vector;
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    const Vector high = Vector{} + c, low = Vector{} - c;
    int32_t i = 0;
    // Members that form a run (formRun) take a register's store at once.
    const auto pass = [&](auto run) __attribute__((always_inline)) {
        for (; i + W <= k; i += W) {
            Vector value;
            memcpy(&value, memberValues + i, sizeof value);
            keepSmaller(value, high);
            keepLarger(value, low);
            if constexpr (decltype(run)::value)
                memcpy(y + members[0] + i, &value, sizeof value);
            else
                storeLanes(y, members + i, value, MakeIndexSequence<W / 2>());
        }
    };
    if (formRun<W>(members, k))
        pass(IntConstant<1>());
    else
        pass(IntConstant<0>());
    return i;
}
#endif

}  // namespace detail
}  // namespace conetools

#endif
