// ballshrink's lane code, written once and compiled once per target:
// euclidean_lanes.cpp includes this file inside each target's namespace,
// with blockLanes (the lanes of a block of equal groups), groupLanes (the
// members of a larger group scaled at a time) and CONETOOLS_TARGET_LANES, the
// attributes that compile a function for the target. Every header it uses
// is included before the namespace opens, so it includes nothing and has no
// guard.

// Blocks of groups of K members: a function for each K.
template <int K>
CONETOOLS_TARGET_LANES __attribute__((noinline)) void projectBlocksOf(const GroupLayout &layout, int32_t g,
                                                                   int32_t blocks, double *y)
{
    projectBlocks<blockLanes, K>(layout, g, blocks,
                                 [&](int32_t first, const auto &values) __attribute__((always_inline)) {
                                     projectBlock<blockLanes, K>(layout, first, values, y);
                                 });
}

// A group too large for the lanes, scaled groupLanes members at a time.
CONETOOLS_TARGET_LANES __attribute__((noinline)) void projectLargeGroup(const GroupLayout &layout, int32_t g, double *y,
                                                                     SumAhead &ahead)
{
    projectGroupScaledInLanes<groupLanes>(layout, g, y, ahead);
}

// The whole call: runs of equal groups in blocks of the lanes, larger
// groups in the registers from a register's width of members (where the
// wide forms pay off), groups of a few members by the scalar rule.
void projectCall(const GroupLayout &layout, double *y)
{
    SumAhead ahead;
    projectInBlocks<blockLanes>(
        layout, y,
        [&](auto K, int32_t g, int32_t blocks) { projectBlocksOf<decltype(K)::value>(layout, g, blocks, y); },
        [&](int32_t g) {
            if (groupSize(layout, g) >= groupLanes)
                projectLargeGroup(layout, g, y, ahead);
            else
                projectEuclideanGroup(layout, g, y);
        });
}
