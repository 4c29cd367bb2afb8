// Whether a layout can be projected without reading outside an array: every
// non-empty group's positions lie in groupMembers, and every member index
// they hold is a variable index in 0 .. n-1. Positions no group owns are
// never read, and are not checked.
#ifndef CONETOOLS_LAYOUT_CHECK_H
#define CONETOOLS_LAYOUT_CHECK_H

#include <stddef.h>
#include <stdint.h>

#include "group_layout.h"

namespace conetools {

struct LayoutCheck {
    bool addressable;      // every owned position and member index is in range
    int32_t largestGroup;  // most member positions of any one group; only when addressable
};

// One pass that only answers yes or no: a caller that must name the first
// bad offset or index finds it with a slower group-by-group loop, which it
// runs only when this says no. memberPositions is the length of groupMembers.
LayoutCheck checkGroupLayout(const GroupLayout &layout, size_t memberPositions);

}  // namespace conetools

#endif
