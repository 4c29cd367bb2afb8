// One projection call's view of its three inputs: n variables followed by one
// bound per group in x, and the groups as ranges of positions in groupMembers.
// The layout owns nothing; it points into the caller's data.
#ifndef CONETOOLS_GROUP_LAYOUT_H
#define CONETOOLS_GROUP_LAYOUT_H

#include <stdint.h>

namespace conetools {

struct GroupLayout {
    int32_t n;                    // number of variables: first dimension of x minus G
    int32_t G;                    // number of groups: first dimension of groupStart minus 1
    const double *x;              // n variables, then the bound t of group g at x[n + g]
    const int32_t *groupStart;    // G + 1 offsets; group g owns positions groupStart[g] .. groupStart[g+1]-1
                                  // (none when the end is not above the start); offsets may go down or overlap
    const int32_t *groupMembers;  // 0-based variable indices, read only at positions some group owns
};

// Member positions of group g: none when its end is not above its start.
// Counted in 64 bits, since offsets may lie anywhere in the 32-bit range.
inline int32_t groupSize(const GroupLayout &layout, int32_t g)
{
    const int64_t size = static_cast<int64_t>(layout.groupStart[g + 1]) - layout.groupStart[g];
    return size <= 0 ? 0 : size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
}

// Most member positions of any one group (0 without groups): what a rule's
// scratch must be sized for.
inline int32_t largestGroup(const GroupLayout &layout)
{
    int32_t largest = 0;
    for (int32_t g = 0; g < layout.G; ++g) {
        const int32_t size = groupSize(layout, g);
        largest = size > largest ? size : largest;
    }
    return largest;
}

}  // namespace conetools

#endif
