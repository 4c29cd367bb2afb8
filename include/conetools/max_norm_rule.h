// The per-group rule of boxclamp: Euclidean projection of (w, t) onto the
// max-norm cone { (v, tau) : |v_i| <= tau for every i }.
#ifndef CONETOOLS_MAX_NORM_RULE_H
#define CONETOOLS_MAX_NORM_RULE_H

#include <stddef.h>
#include <stdint.h>

#include "group_layout.h"

namespace conetools {

// The rule's work arrays, shared by all groups of a call and sized once, for
// its largest group, by maxNormScratchSize. Their content between groups
// means nothing.
struct MaxNormScratch {
    double *memberValues;  // the group's member values, in member order
    double *magnitudes;    // the magnitudes being searched, a 0 and padding for the sorting network
};

// How many doubles each work array needs for groups of at most largestGroup
// members (at least 1 each, so that no array is empty). memberValues has a
// page (4,096 bytes) of room besides, so that the rule can put a group's
// values where they do not slow its writes to y.
struct MaxNormScratchSize {
    size_t memberValues;
    size_t magnitudes;
};
MaxNormScratchSize maxNormScratchSize(int32_t largestGroup);

void projectMaxNormGroup(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch);

// The whole call: what projectGroups gives with projectMaxNormGroup, bit for
// bit, with consecutive groups of equal size projected side by side in
// vector lanes where the processor has them. y holds n + G doubles; scratch
// is sized for the call's largest group.
void projectMaxNormGroups(const GroupLayout &layout, double *y, const MaxNormScratch &scratch);

// The documented steps, with the sort on every group outside the cone: the
// reference that projectMaxNormGroup is checked against bit for bit.
void projectMaxNormGroupSorted(const GroupLayout &layout, int32_t g, double *y, const MaxNormScratch &scratch);

}  // namespace conetools

#endif
