// Writing a group's outcome under the max-norm rule: inside the cone it is
// copied; clipped, the members whose magnitude reaches the cutoff become
// +-c and the bound c; or it is zero.
#ifndef CONETOOLS_GROUP_OUTCOME_H
#define CONETOOLS_GROUP_OUTCOME_H

#include <math.h>
#include <stdint.h>

#include "../common/double_selections.h"
#include "../common/instruction_sets.h"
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

// Writes the outcome of a level the search found for a group without NaN
// members: its members clipped to it, or, when no level passed, zero. A
// clip whose cutoff exceeds c is a clamp to [-c, c], taken in vector lanes
// on the given path.
void projectAtLevel(InstructionSet set, const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                    const Level &level);

}  // namespace detail
}  // namespace conetools

#endif
