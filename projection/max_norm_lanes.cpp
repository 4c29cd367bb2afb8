// All groups of a boxclamp call, several side by side: consecutive groups of
// equal size (up to laneGroupLimit members) go into one vector register per
// member position, a group per lane, 4 at once (AVX2 and AVX-512). Each lane runs the documented search itself: its magnitudes sorted
// into non-increasing order by a fixed network (equal values in any order,
// and +0 and -0 add alike, so the running sums are the sorted ones), then the
// levels c_l = (t + s_l) / (l + 2) in order, the first that is positive and
// exceeds the next magnitude deciding the group. Lanes are written back in
// group order; a group outside the cone with a NaN magnitude is left to the
// scalar rule at its turn, since the documented sort's arrangement of the NaN
// decides its result. Other groups take the scalar rule.
#include <math.h>
#include <string.h>

#include "conetools/max_norm_rule.h"
#include "branch_free.h"
#include "conetools/project_groups.h"
#include "instruction_sets.h"
#include "lanes.h"

namespace conetools {

namespace {

#if CONETOOLS_LANES

using namespace detail;

// Puts the larger of each lane's pair first.
template <typename Vector>
__attribute__((always_inline)) inline void orderLanes(Vector &first, Vector &second)
{
    const Vector high = first > second ? first : second;
    second = first > second ? second : first;
    first = high;
}

// Sorts values[0 .. N-1] of every lane into non-increasing order with a
// bitonic network; N is a power of two and every loop is unrolled, so each
// pair and direction is fixed at compile time. No value is NaN here.
template <int N, typename Vector>
__attribute__((always_inline)) inline void sortLanes(Vector (&values)[N])
{
#pragma GCC unroll 8
    for (int size = 2; size <= N; size *= 2)
#pragma GCC unroll 8
        for (int stride = size / 2; stride > 0; stride /= 2)
#pragma GCC unroll 16
            for (int i = 0; i < N; ++i) {
                const int j = i ^ stride;
                if (j > i && j < N) {
                    if ((i & size) == 0)
                        orderLanes(values[i], values[j]);
                    else
                        orderLanes(values[j], values[i]);
                }
            }
}

constexpr int networkFor(int k)
{
    return k <= 2 ? 2 : k <= 4 ? 4 : k <= 8 ? 8 : 16;
}

// Groups g .. g + W - 1, each of K members (1 <= K <= laneGroupLimit).
template <int W, int K>
__attribute__((always_inline)) inline void projectBlock(const GroupLayout &layout, int32_t g, double *y,
                                                        const MaxNormScratch &scratch)
{
    typedef typename Lanes<W>::Vector Vector;
    typedef typename Lanes<W>::Mask Mask;
    constexpr int N = networkFor(K);
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers;
    const int32_t *start = layout.groupStart + g;

    const Vector zero = {};
    const Vector lowest = zero - HUGE_VAL;
    const Mask magnitudeBits = Mask{} + 0x7fffffffffffffffLL;  // all but the sign
    Vector magnitudes[N];
    Vector largest = lowest;
    Mask nan = {};
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        Vector value;
        gatherMember(value, x, members, start, j, std::make_index_sequence<W>());
        magnitudes[j] = (Vector)((Mask)value & magnitudeBits);
        largest = magnitudes[j] > largest ? magnitudes[j] : largest;  // a NaN magnitude loses
        nan |= magnitudes[j] != magnitudes[j];
    }
#pragma GCC unroll 16
    for (int j = K; j < N; ++j)
        magnitudes[j] = lowest;
    Vector t;
    memcpy(&t, x + layout.n + g, sizeof t);
    const Mask outside = largest > t;

    Vector c = zero;
    Vector cutoff = zero;
    Mask found = {};
    bool anyOutside = false;
    for (int i = 0; i < W; ++i)
        anyOutside = anyOutside || outside[i] != 0;
    if (anyOutside) {
        sortLanes<N>(magnitudes);
        Vector s = zero;
#pragma GCC unroll 16
        for (int l = 0; l < K; ++l) {
            s = s + magnitudes[l];
            const Vector level = (t + s) / static_cast<double>(l + 2);
            const Vector next = l + 1 < K ? magnitudes[l + 1] : zero;
            const Mask passes = (level > zero) & (level > next) & ~found;
            c = passes ? level : c;
            cutoff = passes ? magnitudes[l] : cutoff;
            found |= passes;
        }
    }

    // Each lane's outcome as two numbers for one branch-free write per
    // member: members whose magnitude reaches least become +-level, the rest
    // keep their value, and a zeroed group's bits are all cleared. Inside,
    // least is NaN, which no magnitude reaches.
    const Vector nanLanes = zero + NAN;
    const Vector least = outside ? (found ? cutoff : nanLanes) : nanLanes;
    const Mask keep = outside & ~found ? Mask{} : ~Mask{};
    const Vector bound = outside ? (found ? c : zero) : t;
    const Mask scalarRule = outside & nan;
    for (int i = 0; i < W; ++i) {
        if (scalarRule[i]) {
            projectMaxNormGroup(layout, g + i, y, scratch);
            continue;
        }
        const int32_t *group = members + start[i];
        const double level = c[i];
        const double reach = least[i];
        const uint64_t bits = static_cast<uint64_t>(keep[i]);
        for (int j = 0; j < K; ++j) {
            const double value = x[group[j]];
            // As the scalar clip: value >= 0 takes +c, so -0 clips to +c.
            const double clipped = selectIfAtLeast(fabs(value), reach, signedLike(value, level), value);
            y[group[j]] = doubleOf(bitsOf(clipped) & bits);
        }
        y[layout.n + g + i] = bound[i];
    }
}

// The block of groups of k members, k known only at run time.
template <int W, int K = 1>
__attribute__((always_inline)) inline void projectBlockOfSize(const GroupLayout &layout, int32_t g, int32_t k,
                                                              double *y, const MaxNormScratch &scratch)
{
    if constexpr (K < laneGroupLimit) {
        if (k != K) {
            projectBlockOfSize<W, K + 1>(layout, g, k, y, scratch);
            return;
        }
    }
    projectBlock<W, K>(layout, g, y, scratch);
}

template <int W>
__attribute__((always_inline)) inline void projectAll(const GroupLayout &layout, double *y,
                                                      const MaxNormScratch &scratch)
{
    for (int32_t i = 0; i < layout.n; ++i)
        y[i] = layout.x[i];
    forGroupsInBlocks<W>(
        layout,
        [&](int32_t g, int32_t k) __attribute__((always_inline)) { projectBlockOfSize<W>(layout, g, k, y, scratch); },
        [&](int32_t g) __attribute__((always_inline)) { projectMaxNormGroup(layout, g, y, scratch); });
}

__attribute__((target("avx2"))) void projectWithAvx2(const GroupLayout &layout, double *y,
                                                     const MaxNormScratch &scratch)
{
    projectAll<4>(layout, y, scratch);
}

#endif

}  // namespace

void projectMaxNormGroups(const GroupLayout &layout, double *y, const MaxNormScratch &scratch)
{
#if CONETOOLS_LANES
    switch (detail::activeInstructionSet()) {
    // Eight lanes measured slower than four here (0.83 against 0.50 ms for
    // 10,000 groups of 10): the gathers into and the extractions from the
    // wide registers cost more than the shared network saves. So the
    // AVX-512 path takes the four-lane kernel; two lanes (SSE2) measured
    // slower than the scalar candidate search, which SSE2 keeps.
    case detail::InstructionSet::avx512:
    case detail::InstructionSet::avx2: projectWithAvx2(layout, y, scratch); return;
    case detail::InstructionSet::sse2: break;
    }
#endif
    projectGroups(layout, y, [&scratch](const GroupLayout &l, int32_t g, double *out) {
        projectMaxNormGroup(l, g, out, scratch);
    });
}

}  // namespace conetools
