// The per-group rule of boxclamp: Euclidean projection of (w, t) onto the
// max-norm cone { (v, tau) : |v_i| <= tau for every i }.
//
// The documented rule: a group whose largest magnitude does not exceed t is
// inside and copied. Otherwise its magnitudes, with a 0 appended, are sorted
// into non-increasing order m_0 >= m_1 >= ... by the documented quicksort,
// and level l adds m_l to the running sum s_l = m_0 + ... + m_l (in that
// order) and passes when c_l = (t + s_l) / (l + 2) is positive and exceeds
// m_{l+1}. The first level that passes clips the members whose magnitude
// reaches m_l to +-c_l (a value >= 0 takes +c) and sets the bound to c_l;
// when none passes, the group is zero.
//
// Every faster path gives these bits exactly. The argument, cited by number
// in the code:
// 1. The search reads the sorted magnitudes only up to the first level that
//    passes and the magnitude after it. The levels rise while they fail and
//    fall once one passes, so the level c found is the largest of them, and
//    no magnitude below c is summed.
// 2. Equal magnitudes may come in any order, and +0 and -0 add alike: the
//    running sums, and so every level and cutoff, come out the same. Any
//    correct sort into non-increasing order (a network, a radix sort of the
//    bits) gives the documented bits for a group without NaN.
// 3. The average of t with any m of the magnitudes, (t + their sum) /
//    (m + 1), is at most c: the sorted prefixes give the largest sums of each
//    size. Such an average, lowered by more than its rounding error, is a
//    threshold below which no magnitude matters. The magnitudes above it
//    (the candidates) and the largest one left out are all the search reads.
// 4. A threshold that came out above the true level (a rounded estimate) is
//    noticed: the search over the candidates then finds no level that
//    passes, since the true one lies past them, and the search runs again
//    over every magnitude. A wrong threshold costs time, never bits.
// 5. A level fails for certain when t + s < next * (l + 2) as rounded:
//    rounding never reverses an order, so the exact quotient lies below
//    next, and its rounding cannot exceed next (an overflow to inf is such a
//    rounding). Only the other levels divide.
// 6. The magnitudes summed in any order are NaN exactly when one of them is,
//    since no sum of non-negative values is otherwise NaN. In the documented
//    arrangement the running sum is NaN from the first NaN on, so no later
//    level passes: only the arrangement up to the first NaN matters, and
//    where the NaN lands is decided by the quicksort's own pivot and scan
//    steps, which are kept exactly for the ranges that hold one. Ranges
//    without one may be sorted by any means (2).
// 7. Sums of k non-negative terms in two orders lie within k * 2^-52 times
//    the sum of each other. So when t plus the sum in any order, plus twice
//    that margin, is not positive, no level passes and the group is zero.
// 8. When the cutoff m_l exceeds c, no magnitude lies between c and the
//    cutoff, so the clip is a clamp to [-c, c], in any order of members.
// 9. The vector lanes run, in each lane, the same IEEE operations in the
//    same order as the scalar search over that lane's group, with its
//    magnitudes sorted by a fixed network (2); a block holding a group
//    outside the cone with a NaN magnitude takes the scalar rule (6).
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
// members: more than the members, room the rule uses as it sees fit. Each
// is at least 1, so that no array is empty.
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
