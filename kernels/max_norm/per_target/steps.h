// Compiled once per target (body.h). The steps whose form depends on the
// target, each compiled with the target's instructions and called, not
// inlined, by the scalar rest of the body. With SSE2, two lanes beat the
// scalar candidate search and clamp, but a group's members are read one at
// a time: two lanes gain nothing over the scalar pass's four running maxima
// and sums. With AVX-512, 65 to 128 candidates take the bitonic network;
// its masks stay in mask registers throughout (lane_masks.h).

// The forms of the steps for W lanes, W = 0 the scalar forms.

template <int W>
__attribute__((always_inline)) inline void gatherRestIn(const double *x, const int32_t *members, int32_t first,
                                                        double *memberValues, GatheredGroup &group)
{
#if CONETOOLS_LANES
    if constexpr (W > 0) {
        first = gatherInLanes<W>(x, members, first, memberValues, group);
        // The rest, fewer than a register, one at a time; the lanes' bound
        // is kept.
        double tailLargestSum;
        gatherMembers(x, members, first, group.k, memberValues, group.largest, group.smallest, group.sumEstimate,
                      tailLargestSum);
        return;
    }
#endif
    gatherMembers(x, members, first, group.k, memberValues, group.largest, group.smallest, group.sumEstimate,
                  group.laneLargestSum);
}

template <int W>
__attribute__((always_inline)) inline void keepAboveIn(const double *source, int32_t n, double threshold,
                                                       double *target, int32_t &count, KeptSummary &summary)
{
#if CONETOOLS_LANES
    if constexpr (W > 0) {
        keepAboveInLanes<W>(source, n, threshold, target, count, summary);
        return;
    }
#endif
    keepAboveInOrder(source, n, threshold, target, count, summary);
}

template <int W>
__attribute__((always_inline)) inline void clampIn(const GroupLayout &layout, int32_t g, double *y,
                                                   const double *memberValues, double c)
{
    int32_t first = 0;
#if CONETOOLS_LANES
    if constexpr (W > 0) {
        first = clampInLanes<W>(layout, g, y, memberValues, c);
        // The rest runs legacy SSE code, which would wait on the wide
        // registers' upper halves (see finishKeepAbove).
        if constexpr (W > 2)
            clearUpperHalves();
    }
#endif
    clampMembers(layout, g, first, y, memberValues, c);
    y[layout.n + g] = c;
}

template <bool network>
__attribute__((always_inline)) inline void sortFewIn(double *values, int32_t count)
{
#if CONETOOLS_LANES
    if constexpr (network) {
        sortBitonic(values, count);
        return;
    }
#endif
    (void)values, (void)count;
}

// A register's lanes for a block of equal groups and for one group's
// steps; 0 on a build without lanes, which runs the scalar forms.
constexpr int groupLanes = CONETOOLS_LANES ? lanesOf(set) : 0;
constexpr int blockLanes = groupLanes;
constexpr int gatherLanes = set == InstructionSet::sse2 ? 0 : groupLanes;
constexpr bool hasSortFew = groupLanes == bitonicLanes;
#if CONETOOLS_LANES
// The largest groups that go side by side in blocks. With four lanes or
// more, groups of 17 to 32 members too: their sorts are the lanes' networks
// then, where alone each takes the thirty-two-place network or the radix
// sort, several times slower (bench/RESULTS.md). With two lanes, blocks of
// such groups lose to one group at a time, above all where most are zero.
constexpr int32_t blockGroupLimit = groupLanes > 2 ? 2 * laneGroupLimit : laneGroupLimit;
#endif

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
