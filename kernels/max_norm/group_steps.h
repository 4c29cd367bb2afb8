// The steps of one group's max-norm projection that have vector forms, for
// each instruction-set path: a call takes its path's steps once
// (groupSteps, max_norm_paths.cpp) and hands them down.
#ifndef CONETOOLS_GROUP_STEPS_H
#define CONETOOLS_GROUP_STEPS_H

#include <stdint.h>

#include "../common/instruction_sets.h"
#include "conetools/group_layout.h"

namespace conetools {
namespace detail {

struct GatheredGroup;
struct KeptSummary;

struct GroupSteps {
    // Reads the members at members[first .. group.k - 1] into memberValues
    // and adds them to group, as gatherMembers does (gathered_group.h).
    void (*gatherRest)(const double *x, const int32_t *members, int32_t first, double *memberValues,
                       GatheredGroup &group);
    // keepAbove (compaction.h).
    void (*keepAbove)(const double *source, int32_t n, double threshold, double *target, int32_t &count,
                      KeptSummary &summary);
    // Clamps group g's members to [-c, c] and sets its bound to c: a clip
    // whose cutoff exceeds c (8 in the argument of max_norm_rule.h).
    void (*clamp)(const GroupLayout &layout, int32_t g, double *y, const double *memberValues, double c);
    // Sorts values[0 .. count-1], sortFewAbove < count <= sortFewUpTo
    // magnitudes without NaN, into non-increasing order, using values up to
    // place sortFewUpTo as room (sortBitonic, sorting_networks.h); null on a path without
    // such a form, which leaves them to sortMagnitudesDescending.
    void (*sortFew)(double *values, int32_t count);
};

// The counts sortFew takes: below them the radix sort's counts cost little,
// and its registers hold no more.
constexpr int32_t sortFewAbove = 64;
constexpr int32_t sortFewUpTo = 128;

// The steps of a path the processor supports.
const GroupSteps &groupSteps(InstructionSet set);

}  // namespace detail
}  // namespace conetools

#endif
