// The driver shared by every grouped projection: copy the variables, then let
// the cone's rule rewrite each group's members and bound, in ascending group
// order. A rule reads only x, so a variable in several groups keeps the value
// that the highest-numbered of them wrote. y must not share storage with x
// (the lane kernels read the members of later groups before they write).
#ifndef CONETOOLS_PROJECT_GROUPS_H
#define CONETOOLS_PROJECT_GROUPS_H

#include <string.h>

#include "group_layout.h"

namespace conetools {

// y[0 .. n-1] = x[0 .. n-1], the variables no group changes: one block
// copy, since a loop of single moves costs as much again as the copy
// itself; a loop only in builds that link no C library (CONETOOLS_NO_C_LIBRARY).
inline void copyVariables(const GroupLayout &layout, double *y)
{
#if defined(CONETOOLS_NO_C_LIBRARY)
    for (int32_t i = 0; i < layout.n; ++i)
        y[i] = layout.x[i];
#else
    if (layout.n > 0)
        memcpy(y, layout.x, static_cast<size_t>(layout.n) * sizeof(double));
#endif
}

// rule(layout, g, y) writes y[groupMembers[p]] for each position p of group g,
// then y[n + g]; it never reads y. y holds n + G doubles.
template <typename Rule>
void projectGroups(const GroupLayout &layout, double *y, Rule rule)
{
    copyVariables(layout, y);
    for (int32_t g = 0; g < layout.G; ++g)
        rule(layout, g, y);
}

}  // namespace conetools

#endif
