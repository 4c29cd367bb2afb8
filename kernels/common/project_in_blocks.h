// The lane kernels' driver, the form of projectGroups
// (conetools/project_groups.h) that hands runs of equal groups to a rule in
// blocks of a register's lanes: the variables copied, then the groups in
// ascending order, each block's members read while the block before is
// projected.
#ifndef CONETOOLS_PROJECT_IN_BLOCKS_H
#define CONETOOLS_PROJECT_IN_BLOCKS_H

#include <stdint.h>

#include "conetools/group_layout.h"
#include "conetools/project_groups.h"
#include "lane_gathers.h"
#include "sequences.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// Largest group the lanes take unless a rule says otherwise: the member
// values of a block stay in registers and a small buffer.
constexpr int32_t laneGroupLimit = 16;

// project(first, values, run) for the blocks of groups g .. g + blocks * W
// - 1, each of K members, in order, with values gathered by gatherBlock and
// run whether their members form one run, looked for with runs only. Each
// block's members are read while the block before is projected, so that
// their loads overlap its arithmetic rather than wait for it (one reason
// why y must not share storage with x).
template <int W, int K, bool runs, typename Project>
__attribute__((always_inline)) inline void projectBlocks(const GroupLayout &layout, int32_t g, int32_t blocks,
                                                         Project project)
{
    typedef typename Lanes<W>::Vector Vector;
    // Step b reads block b and projects block b - 1: one place for each,
    // which keeps each function of a width and size half as large.
    Vector values[K] = {};  // copied to current before the first gather
    bool run = false;
    for (int32_t b = 0; b <= blocks; ++b) {
        // Unrolled for every K, so that the copy is moves of registers, not
        // a string copy through memory.
        Vector current[K];
#pragma GCC unroll 32
        for (int j = 0; j < K; ++j)
            current[j] = values[j];
        const bool currentRun = run;
        if (b < blocks)
            run = gatherBlock<W, K, runs>(layout, g + b * W, values);
        if (b > 0)
            project(g + (b - 1) * W, current, currentRun);
    }
}

// run(IntConstant<k>()) for a run-time k from 1 to Limit, so that a
// block's loops unroll for its group size. The kernels make each width and
// size a function of its own, which keeps every function small enough for
// the compilers to optimise quickly, also under the sanitizers.
template <int Limit, int K = 1, typename Run>
__attribute__((always_inline)) inline void withGroupSize(int32_t k, Run run)
{
    if constexpr (K < Limit) {
        if (k != K) {
            withGroupSize<Limit, K + 1>(k, run);
            return;
        }
    }
    run(IntConstant<K>());
}

// Copies the variables, then walks the groups in ascending order: runs of
// W consecutive groups of one size k from 1 to Limit, as many such blocks
// as follow each other, go to block(IntConstant<k>(), g, blocks) together,
// every other group to single(g) alone.
template <int W, int Limit, typename Block, typename Single>
void projectInBlocks(const GroupLayout &layout, double *y, Block block, Single single)
{
    copyVariables(layout, y);
    const int32_t *start = layout.groupStart;
    int32_t g = 0;
    while (g < layout.G) {
        const int32_t k = groupSize(layout, g);
        if (k >= 1 && k <= Limit) {
            // The groups of k members that follow: whole blocks of them,
            // then the rest alone.
            int32_t end = g + 1;
            while (end < layout.G && static_cast<int64_t>(start[end + 1]) - start[end] == k)
                ++end;
            const int32_t blocks = (end - g) / W;
            if (blocks > 0)
                withGroupSize<Limit>(k, [&](auto K) { block(K, g, blocks); });
            for (g += blocks * W; g < end; ++g)
                single(g);
        } else {
            single(g);
            ++g;
        }
    }
}

}  // namespace detail
}  // namespace conetools

#endif

#endif
