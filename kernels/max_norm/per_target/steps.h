// Compiled once per target (body.h). The steps whose form depends on the
// target, each compiled with the target's instructions and called, not
// inlined, by the scalar rest of the body. With SSE2, two lanes beat the
// scalar candidate search and clamp, but a group's members are read one at
// a time: two lanes gain nothing over the scalar pass's four running maxima
// and sums. With AVX-512, 65 to 128 candidates take the bitonic network;
// its masks stay in mask registers throughout (lane_masks.h).

// A register's lanes for a block of equal groups and for one group's
// steps; 0 on a build without lanes, which runs the scalar forms.
constexpr int groupLanes = CONETOOLS_LANES ? lanesOf(set) : 0;
constexpr int blockLanes = groupLanes;
constexpr int gatherLanes = set == InstructionSet::sse2 ? 0 : groupLanes;
constexpr bool hasSortFew = groupLanes == bitonicLanes;

// Reads the members at members[first .. group.k - 1] into memberValues and
// adds them to group, as gatherMembers does (gathered_group.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void gatherRest(const double *x, const int32_t *members, int32_t first,
                                     double *memberValues, GatheredGroup &group)
{
    gatherRestIn<gatherLanes>(x, members, first, memberValues, group);
}

// keepAboveInOrder (compaction.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void keepAbove(const double *source, int32_t n, double threshold,
                                     double *target, int32_t &count, KeptSummary &summary)
{
    keepAboveIn<groupLanes>(source, n, threshold, target, count, summary);
}

// Clamps group g's members to [-c, c] and sets its bound to c: a clip whose
// cutoff exceeds c (8 in the argument of max_norm_rule.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void clamp(const GroupLayout &layout, int32_t g, double *y,
                                     const double *memberValues, double c)
{
    clampIn<groupLanes>(layout, g, y, memberValues, c);
}

// Where hasSortFew: sorts values[0 .. count-1], sortFewAbove < count <=
// sortFewUpTo magnitudes without NaN, into non-increasing order, using
// values up to place sortFewUpTo as room (sortBitonic, sorting_networks.h).
CONETOOLS_TARGET_LANES __attribute__((noinline)) void sortFew(double *values, int32_t count)
{
    sortFewIn<hasSortFew>(values, count);
}
