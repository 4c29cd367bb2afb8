// The driver shared by every grouped projection: copy the variables, then let
// the cone's rule rewrite each group's members and bound, in ascending group
// order. A rule reads only x, so a variable in several groups keeps the value
// that the highest-numbered of them wrote.
#ifndef CONETOOLS_PROJECT_GROUPS_H
#define CONETOOLS_PROJECT_GROUPS_H

#include "group_layout.h"

namespace conetools {

// rule(layout, g, y) writes y[groupMembers[p]] for each position p of group g,
// then y[n + g]; it never reads y. y holds n + G doubles.
template <typename Rule>
void projectGroups(const GroupLayout &layout, double *y, Rule rule)
{
    for (int32_t i = 0; i < layout.n; ++i)
        y[i] = layout.x[i];
    for (int32_t g = 0; g < layout.G; ++g)
        rule(layout, g, y);
}

}  // namespace conetools

#endif
