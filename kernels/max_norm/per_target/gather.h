// Compiled once per target (body.h). The max-norm rule's pass over a
// group's members (gathered_group.h), with the level search while they come
// in order; the members of a large group that came out of order are read by
// the target's gatherRest.

// The pass over group g, its member values into memberValues.
CONETOOLS_TARGET_SCALAR GatheredGroup gatherGroup(const GroupLayout &layout, int32_t g, double *memberValues)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    const double t = x[layout.n + g];
    GatheredGroup group{k, -HUGE_VAL, HUGE_VAL, 0.0, -HUGE_VAL, 4, false, Level{false, 0.0, 0.0}};
    if (k < searchWhileGatheringFrom) {
        gatherMembers(x, members, 0, k, memberValues, group.largest, group.smallest, group.sumEstimate,
                      group.laneLargestSum);
        return group;
    }

    // The search over the sorted magnitudes m_0 >= m_1 >= ... then the
    // appended 0, level l tried once m_{l+1} is read. previous is m_{i-1}.
    // The steps of LevelSearch, with its running sum and places kept in
    // locals: this loop, fused with the reads of the members, runs slower
    // with the object (bench/RESULTS.md).
    memberValues[0] = x[members[0]];
    double previous = fabs(memberValues[0]);
    group.largest = larger(previous, -HUGE_VAL);  // m_0, in order; a NaN magnitude loses
    double s = 0.0;
    double places = 2.0;
    int32_t i = 1;
    for (; i < k; ++i) {
        // Member i's level adds m_{i-1} and has m_i next: four at a time
        // while they all fail for certain.
        while (i + 4 <= k) {
            const double values[4] = {x[members[i]], x[members[i + 1]], x[members[i + 2]], x[members[i + 3]]};
            const double next[4] = {fabs(values[0]), fabs(values[1]), fabs(values[2]), fabs(values[3])};
            const double current[4] = {previous, next[0], next[1], next[2]};
            double sum;
            if (!fourLevelsFail(t, s, places, current, next, sum))
                break;
            s = sum;
            places += 4.0;
            for (int j = 0; j < 4; ++j)
                memberValues[i + j] = values[j];
            previous = next[3];
            i += 4;
        }
        if (i == k)
            break;
        const double value = x[members[i]];
        const double magnitude = fabs(value);
        if (!(magnitude <= previous))
            break;  // out of order, or a NaN: the pass goes on without the search
        memberValues[i] = value;
        s = s + previous;
        double c;
        if (levelPasses(t, s, places, magnitude, c)) {
            // Settled at l = i - 1, as long as none after m_i exceeds it.
            group.sumEstimate = s + magnitude;  // the magnitudes read so far
            int32_t rest = i + 1;
            group.searched = gatherMembersWhile<true>(x, members, rest, k, memberValues, group.largest,
                                                      group.smallest, group.sumEstimate, group.laneLargestSum,
                                                      magnitude);
            if (!group.searched) {
                // The smallest of those read in order ends them (magnitude),
                // then those the pass after took.
                group.smallest = smallestMagnitude(memberValues + i + 1, rest - (i + 1), magnitude);
                gatherRest(x, members, rest, memberValues, group);
            }
            group.level = Level{true, c, previous};
            return group;
        }
        places += 1.0;
        previous = magnitude;
    }
    group.sumEstimate = s + previous;                // the magnitudes read so far
    group.smallest = smaller(previous, HUGE_VAL);  // the last of them, in order (a NaN loses)
    if (i == k) {
        // All in order: the last level's next is the appended 0.
        s = s + previous;
        double c;
        group.searched = true;
        if (levelPasses(t, s, places, 0.0, c))
            group.level = Level{true, c, previous};
        return group;
    }
    gatherRest(x, members, i, memberValues, group);
    return group;
}
