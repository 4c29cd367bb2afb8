// The candidate search: the documented level of a group outside the cone
// without NaN magnitudes, found from the few magnitudes that can decide it,
// with the documented bits (the numbered argument in max_norm_rule.h).
// A threshold from an average of t with some magnitudes (3) keeps the
// candidates; they are put in non-increasing order (a sorting network for a
// few, a heap for many, a sort by their bits when the search reads most of
// many, nothing when they came in order) and searched as the sorted
// magnitudes are (2); a threshold that was too high is noticed (4). The
// zero outcome is taken early only when the sum of all magnitudes in any
// order leaves no doubt (7).
#include <math.h>
#include <string.h>

#include "../common/double_selections.h"
#include "../common/instruction_sets.h"
#include "../common/lanes.h"
#include "gathered_group.h"
#include "group_outcome.h"
#include "lane_reduction.h"
#include "level_search.h"
#include "magnitude_heap.h"
#include "magnitude_sort.h"
#include "max_norm_candidates.h"
#include "scratch_layout.h"

#if CONETOOLS_LANES
#include <immintrin.h>
#endif

namespace conetools {
namespace detail {

namespace {

// Relative amount a level estimate is lowered by: far above the few roundings
// in an estimate (each 2^-53), so that a magnitude equal to the true level
// stays a candidate, and small enough to drop nearly nothing else.
constexpr double estimateSlack = 0x1p-40;

// Two orders' sums of k non-negative terms lie within k * 2^-52 * sum of
// each other (7). The margin is four times that again, and k + 2 covers the
// bound's own rounding and k = 0.
constexpr double sumErrorPerTerm = 0x1p-50;

// Rounds of raising the threshold to the candidates' average. Each costs a
// pass over the candidates; a few rounds leave those near the level, and a
// group that keeps dropping after that is left to the heap.
constexpr int narrowingRounds = 4;

static_assert(networkSize == 16, "sortFewCandidates below is written for 16 places");

// A little below a level estimate, so that a magnitude equal to the true
// level stays a candidate. An infinite level stays so.
double justBelow(double level)
{
    return level > 0 ? level * (1 - estimateSlack) : level * (1 + estimateSlack);
}

double zeroMargin(double sum, int32_t k)
{
    return sum * (static_cast<double>(k) + 2) * sumErrorPerTerm;
}

struct Candidates {
    int32_t count;     // magnitudes kept in values[0 .. count-1], in no order
    bool everything;   // all k magnitudes and the appended 0 were kept
    double nextBelow;  // the largest magnitude (or the appended 0) not kept; only when !everything
    bool summed;       // sum and smallest below are known
    double sum;        // the kept ones summed in no set order (an estimate)
    double smallest;   // the smallest kept one; +inf when none is
};

// What a compaction gathers besides the kept magnitudes: the largest one
// left out, and, from the vector compactions, the sum and smallest of those
// kept (summed). In builds without lanes a pass over the kept ones finds
// these when they are needed, which costs less than a running sum in the
// scalar compaction.
struct KeptSummary {
    double nextBelow = 0.0;
    bool summed = false;
    double sum = 0.0;
    double smallest = HUGE_VAL;
};

// One step of a branch-free compaction: the magnitude is written at the next
// free place, which advances only when it exceeds the threshold; one left
// out may raise nextBelow. A kept one counts as +0.0 towards nextBelow,
// which is harmless: magnitudes are never negative, and whenever anything is
// left out, the appended 0 is left out too.
inline void keepIfAbove(double magnitude, double threshold, double *values, int32_t &count, double &nextBelow)
{
    values[count] = magnitude;
    count += magnitude > threshold;
    nextBelow = larger(keepIfAtMost(magnitude, threshold), nextBelow);
}

#if !CONETOOLS_LANES
// Appends the magnitudes of source[0 .. n-1] that exceed threshold to
// target[count ..], in their order, and raises kept.nextBelow to the largest
// of the others. target may be source itself: nothing is written past the
// place being read.
void keepAbove(const double *source, int32_t n, double threshold, double *target, int32_t &count, KeptSummary &kept)
{
    // Four running maxima (a maximum needs no order), so that the steps do
    // not wait on one chain of them.
    double nextBelow0 = kept.nextBelow, nextBelow1 = 0.0, nextBelow2 = 0.0, nextBelow3 = 0.0;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        keepIfAbove(fabs(source[i]), threshold, target, count, nextBelow0);
        keepIfAbove(fabs(source[i + 1]), threshold, target, count, nextBelow1);
        keepIfAbove(fabs(source[i + 2]), threshold, target, count, nextBelow2);
        keepIfAbove(fabs(source[i + 3]), threshold, target, count, nextBelow3);
    }
    for (; i < n; ++i)
        keepIfAbove(fabs(source[i]), threshold, target, count, nextBelow0);
    kept.nextBelow = larger(larger(nextBelow0, nextBelow1), larger(nextBelow2, nextBelow3));
}
#endif

#if CONETOOLS_LANES
// keepIfAbove, also adding a kept one to the sum and the smallest (for the
// few left after the last whole register).
inline void keepAndSumIfAbove(double magnitude, double threshold, double *values, int32_t &count, KeptSummary &kept)
{
    keepIfAbove(magnitude, threshold, values, count, kept.nextBelow);
    if (magnitude > threshold) {
        kept.sum += magnitude;
        kept.smallest = smaller(magnitude, kept.smallest);
    }
}

// The end of a vector compaction: the lanes' largest left out, and the sum
// and smallest of those kept, into kept; then source[i .. n-1], fewer than
// a register, one at a time.
template <int W>
__attribute__((always_inline)) inline void finishKeepAbove(const typename Lanes<W>::Vector &below,
                                                           const typename Lanes<W>::Vector &sum,
                                                           const typename Lanes<W>::Vector &smallest,
                                                           const double *source, int32_t i, int32_t n,
                                                           double threshold, double *target, int32_t &count,
                                                           KeptSummary &kept)
{
    const LaneReduction<W> belowLanes(below), sumLanes(sum), smallestLanes(smallest);
    // The rest runs legacy SSE code: with the upper halves of wide
    // registers left in use, such instructions after run slowly. GCC leaves
    // this out before a tail call. SSE2 registers have no upper halves.
    if constexpr (W > 2)
        clearUpperHalves();
    kept.nextBelow = belowLanes.largest();
    kept.summed = true;
    kept.sum = sumLanes.sum();
    kept.smallest = smallestLanes.smallest();
    for (; i < n; ++i)
        keepAndSumIfAbove(fabs(source[i]), threshold, target, count, kept);
}

// keepAbove eight at a time: each block's kept magnitudes are packed to the
// front of a register in order and stored whole at target + count, which
// lies at or before the block read (so never past source + n); the places
// after the kept ones are overwritten later or left unread. Maxima and
// minima give the same bits in any order, as no magnitude here is NaN.
__attribute__((target("avx512f"))) void keepAboveWithAvx512(const double *source, int32_t n, double threshold,
                                                           double *target, int32_t &count, KeptSummary &kept)
{
    const __m512i signless = _mm512_set1_epi64(0x7fffffffffffffffLL);
    const __m512d limit = _mm512_set1_pd(threshold);
    __m512d below = _mm512_set1_pd(kept.nextBelow);
    __m512d sum = _mm512_setzero_pd();
    __m512d smallest = _mm512_set1_pd(HUGE_VAL);
    // The count is kept in a register: the wide store may alias anything,
    // so through the reference each step would wait to read back the last.
    int32_t placed = count;
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m512d magnitudes = _mm512_castsi512_pd(_mm512_and_si512(_mm512_loadu_si512(source + i), signless));
        const __mmask8 above = _mm512_cmp_pd_mask(magnitudes, limit, _CMP_GT_OQ);
        below = _mm512_mask_max_pd(below, static_cast<__mmask8>(~above), below, magnitudes);
        // Most blocks keep nothing once the threshold is near the level,
        // and the wide store (which mostly spans two cache lines) costs
        // more than the branch.
        if (above == 0)
            continue;
        _mm512_storeu_pd(target + placed, _mm512_maskz_compress_pd(above, magnitudes));
        placed += __builtin_popcount(above);
        sum = _mm512_mask_add_pd(sum, above, sum, magnitudes);
        smallest = _mm512_mask_min_pd(smallest, above, smallest, magnitudes);
    }
    count = placed;
    finishKeepAbove<8>((Lanes<8>::Vector)below, (Lanes<8>::Vector)sum, (Lanes<8>::Vector)smallest, source, i, n,
                       threshold, target, count, kept);
}

// For each set of kept lanes of four (bit j for lane j), the 32-bit lane
// indices that move the kept doubles to the front in their order.
struct FourLaneCompress {
    alignas(32) int32_t index[16][8];
    constexpr FourLaneCompress() : index()
    {
        for (int kept = 0; kept < 16; ++kept) {
            int place = 0;
            for (int lane = 0; lane < 4; ++lane) {
                if (kept & (1 << lane)) {
                    index[kept][2 * place] = 2 * lane;
                    index[kept][2 * place + 1] = 2 * lane + 1;
                    ++place;
                }
            }
        }
    }
};
constexpr FourLaneCompress fourLaneCompress;

// keepAboveWithAvx512 four at a time, each block packed by a permutation
// from the table above.
__attribute__((target("avx2"))) void keepAboveWithAvx2(const double *source, int32_t n, double threshold,
                                                       double *target, int32_t &count, KeptSummary &kept)
{
    const __m256d signless = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d limit = _mm256_set1_pd(threshold);
    __m256d below = _mm256_set1_pd(kept.nextBelow);
    __m256d sum = _mm256_setzero_pd();
    __m256d smallest = _mm256_set1_pd(HUGE_VAL);
    int32_t placed = count;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m256d magnitudes = _mm256_and_pd(_mm256_loadu_pd(source + i), signless);
        const __m256d aboveLanes = _mm256_cmp_pd(magnitudes, limit, _CMP_GT_OQ);
        // A kept one counts as +0.0 towards the maximum, as in keepIfAbove.
        below = _mm256_max_pd(below, _mm256_andnot_pd(aboveLanes, magnitudes));
        const int above = _mm256_movemask_pd(aboveLanes);
        if (above == 0)
            continue;
        const __m256i order = _mm256_load_si256(reinterpret_cast<const __m256i *>(fourLaneCompress.index[above]));
        _mm256_storeu_pd(target + placed,
                         _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(magnitudes), order)));
        placed += __builtin_popcount(static_cast<unsigned>(above));
        sum = _mm256_add_pd(sum, _mm256_and_pd(aboveLanes, magnitudes));
        smallest = _mm256_min_pd(smallest, _mm256_blendv_pd(smallest, magnitudes, aboveLanes));
    }
    count = placed;
    finishKeepAbove<4>((Lanes<4>::Vector)below, (Lanes<4>::Vector)sum, (Lanes<4>::Vector)smallest, source, i, n,
                       threshold, target, count, kept);
}

// keepAbove four at a time in two SSE2 registers: a block that keeps
// nothing costs two comparisons and a branch; the others keep theirs one
// at a time, without branches.
void keepAboveWithSse2(const double *source, int32_t n, double threshold, double *target, int32_t &count,
                       KeptSummary &kept)
{
    const __m128d signless = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    const __m128d limit = _mm_set1_pd(threshold);
    const __m128d infinite = _mm_set1_pd(HUGE_VAL);
    __m128d below = _mm_set1_pd(kept.nextBelow);
    __m128d sum = _mm_setzero_pd();
    __m128d smallest = infinite;
    int32_t placed = count;
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128d low = _mm_and_pd(_mm_loadu_pd(source + i), signless);
        const __m128d high = _mm_and_pd(_mm_loadu_pd(source + i + 2), signless);
        const __m128d lowAbove = _mm_cmpgt_pd(low, limit), highAbove = _mm_cmpgt_pd(high, limit);
        // A kept one counts as +0.0 towards the maximum, as in keepIfAbove.
        below = _mm_max_pd(below, _mm_max_pd(_mm_andnot_pd(lowAbove, low), _mm_andnot_pd(highAbove, high)));
        const int above = _mm_movemask_pd(lowAbove) | _mm_movemask_pd(highAbove) << 2;
        if (above == 0)
            continue;
        const double values[4] = {_mm_cvtsd_f64(low), _mm_cvtsd_f64(_mm_unpackhi_pd(low, low)), _mm_cvtsd_f64(high),
                                  _mm_cvtsd_f64(_mm_unpackhi_pd(high, high))};
        for (int lane = 0; lane < 4; ++lane) {
            target[placed] = values[lane];
            placed += above >> lane & 1;
        }
        sum = _mm_add_pd(sum, _mm_add_pd(_mm_and_pd(lowAbove, low), _mm_and_pd(highAbove, high)));
        smallest = _mm_min_pd(smallest, _mm_or_pd(_mm_and_pd(lowAbove, low), _mm_andnot_pd(lowAbove, infinite)));
        smallest = _mm_min_pd(smallest, _mm_or_pd(_mm_and_pd(highAbove, high), _mm_andnot_pd(highAbove, infinite)));
    }
    count = placed;
    finishKeepAbove<2>((Lanes<2>::Vector)below, (Lanes<2>::Vector)sum, (Lanes<2>::Vector)smallest, source, i, n,
                       threshold, target, count, kept);
}
#endif

// keepAbove on the given path.
void keepAboveOnPath(InstructionSet set, const double *source, int32_t n, double threshold, double *target,
                     int32_t &count, KeptSummary &kept)
{
#if CONETOOLS_LANES
    if (set == InstructionSet::avx512) {
        keepAboveWithAvx512(source, n, threshold, target, count, kept);
        return;
    }
    if (set == InstructionSet::avx2) {
        keepAboveWithAvx2(source, n, threshold, target, count, kept);
        return;
    }
    keepAboveWithSse2(source, n, threshold, target, count, kept);
#else
    (void)set;
    keepAbove(source, n, threshold, target, count, kept);
#endif
}

// Keeps the magnitudes of memberValues[0 .. k-1], and the appended +0.0,
// that exceed threshold (all of them for a threshold of -inf).
Candidates collectCandidates(InstructionSet set, const double *memberValues, int32_t k, double threshold,
                              double *values)
{
    int32_t count = 0;
    KeptSummary kept;
    keepAboveOnPath(set, memberValues, k, threshold, values, count, kept);
    if (0.0 > threshold) {
        values[count++] = 0.0;
        kept.smallest = 0.0;
    }
    return Candidates{count, count == k + 1, kept.nextBelow, kept.summed, kept.sum, kept.smallest};
}

// The sum and smallest of the candidates, with two running sums and minima
// (the estimate need not follow any order).
void sumCandidates(const double *values, Candidates &kept)
{
    double sumEven = 0.0, sumOdd = 0.0, smallestEven = HUGE_VAL, smallestOdd = HUGE_VAL;
    int32_t i = 0;
    for (; i + 1 < kept.count; i += 2) {
        sumEven += values[i];
        sumOdd += values[i + 1];
        smallestEven = smaller(values[i], smallestEven);
        smallestOdd = smaller(values[i + 1], smallestOdd);
    }
    if (i < kept.count) {
        sumEven += values[i];
        smallestEven = smaller(values[i], smallestEven);
    }
    kept.summed = true;
    kept.sum = sumEven + sumOdd;
    kept.smallest = smaller(smallestEven, smallestOdd);
}

// Raises the threshold to the average of the candidates with t, a few times,
// dropping the candidates that fall below it; stops when none would drop.
// largest is the largest magnitude, which must be among the candidates.
// Returns true when it stopped because every candidate lies above their
// average A with t: then the search reads nearly all of them. (Were a
// level l to pass before the last candidate, c_l would exceed the next
// candidate, which exceeds A. But (count + 1) A = t + their sum =
// (l + 2) c_l + the sum of the count - 1 - l candidates after l, each of
// which exceeds A, so (l + 2) A > (l + 2) c_l: a contradiction. Only the
// roundings, within the slack, let a level pass a little early.)
bool narrowCandidates(InstructionSet set, double t, double largest, double *values, Candidates &kept)
{
    double threshold = -HUGE_VAL;
    for (int round = 0; round < narrowingRounds; ++round) {
        if (!kept.summed)
            sumCandidates(values, kept);
        const double raised = justBelow((t + kept.sum) / (static_cast<double>(kept.count) + 1));
        // The largest magnitude is always kept, so the compaction below
        // never empties the candidates (a rounded estimate may overshoot).
        if (!(raised < largest))
            return false;
        if (!(raised > threshold) || !(kept.smallest <= raised))
            return kept.smallest > raised;
        threshold = raised;

        int32_t count = 0;
        KeptSummary summary;
        summary.nextBelow = kept.everything ? 0.0 : kept.nextBelow;
        keepAboveOnPath(set, values, kept.count, threshold, values, count, summary);
        kept = Candidates{count, false, summary.nextBelow, summary.summed, summary.sum, summary.smallest};
    }
    return false;
}

// Candidates popped from a heap, then the largest magnitude left out. A pop
// waits on each level of the heap in turn, which adds up when the level lies
// deep among many candidates (large groups of nearly equal magnitudes, say):
// after `pops` pops the rest are sorted in one go and read in order. The
// sort costs about as much as a sixteenth of them popped, so a search that
// stops soon after the sort pays at most about twice what the heap costs.
struct PopThenSortOrder {
    double *values;     // the heap (unbuilt when pops is 0), then from `next` on the rest in order
    int32_t remaining;  // candidates not yet taken
    double nextBelow;
    double *spare;      // room for `remaining` values, for the sort
    int32_t popsLeft;   // pops before the sort; -1 once sorted
    int32_t next = 0;

    // How many to pop before the sort: none when the search will read nearly
    // all of them.
    static int32_t popsBeforeSort(int32_t count, bool deep) { return deep ? 0 : 16 + count / 16; }

    PopThenSortOrder(double *heap, int32_t count, double below, double *room, int32_t pops)
        : values(heap), remaining(count), nextBelow(below), spare(room), popsLeft(pops)
    {
    }
    double take()
    {
        if (popsLeft > 0) {
            --popsLeft;
            return popLargestMagnitude(values, remaining);
        }
        if (popsLeft == 0) {
            sortMagnitudesDescending(values, remaining, spare);
            popsLeft = -1;
        }
        --remaining;
        return values[next++];
    }
    double peek() const { return remaining > 0 ? values[next] : nextBelow; }
};

// clipGroup for a group without NaN members whose cutoff exceeds c: a clamp
// to [-c, c] (8), and members below c keep their bits.
// The members from first on; clampGroup below takes the others a register
// at a time where it can.
void clampMembers(const GroupLayout &layout, int32_t g, int32_t first, double *y, const double *memberValues,
                  double c)
{
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    for (int32_t i = first; i < k; ++i)
        y[members[i]] = larger(smaller(memberValues[i], c), -c);
}

#if CONETOOLS_LANES
// The same clamp W members at a time, each lane exactly the scalar one
// (members are never NaN here); returns how many it took.
template <int W>
__attribute__((always_inline)) inline int32_t clampInLanes(const GroupLayout &layout, int32_t g, double *y,
                                                           const double *memberValues, double c)
{
    typedef typename Lanes<W>::Vector Vector;
    const int32_t *members = layout.groupMembers + layout.groupStart[g];
    const int32_t k = groupSize(layout, g);
    const Vector high = Vector{} + c, low = Vector{} - c;
    int32_t i = 0;
    for (; i + W <= k; i += W) {
        Vector value;
        memcpy(&value, memberValues + i, sizeof value);
        keepSmaller(value, high);
        keepLarger(value, low);
        storeLanes(y, members + i, value, MakeIndexSequence<W / 2>());
    }
    return i;
}

__attribute__((target("avx512f"))) int32_t clampEightsWithAvx512(const GroupLayout &layout, int32_t g, double *y,
                                                                  const double *memberValues, double c)
{
    return clampInLanes<8>(layout, g, y, memberValues, c);
}

__attribute__((target("avx2"))) int32_t clampFoursWithAvx2(const GroupLayout &layout, int32_t g, double *y,
                                                            const double *memberValues, double c)
{
    return clampInLanes<4>(layout, g, y, memberValues, c);
}
#endif

void clampGroup(InstructionSet set, const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                double c)
{
    int32_t first = 0;
#if CONETOOLS_LANES
    if (set == InstructionSet::avx512)
        first = clampEightsWithAvx512(layout, g, y, memberValues, c);
    else if (set == InstructionSet::avx2)
        first = clampFoursWithAvx2(layout, g, y, memberValues, c);
    else
        first = clampInLanes<2>(layout, g, y, memberValues, c);
#else
    (void)set;
#endif
    clampMembers(layout, g, first, y, memberValues, c);
    y[layout.n + g] = c;
}

// Puts the larger of a pair first.
inline void orderPair(double &first, double &second)
{
    const double high = larger(first, second);
    second = smaller(first, second);
    first = high;
}

// Puts v[0 .. 7] into non-increasing order with a fixed network of 19
// comparisons.
inline void sortEight(double *v)
{
    orderPair(v[0], v[2]); orderPair(v[1], v[3]); orderPair(v[4], v[6]); orderPair(v[5], v[7]);
    orderPair(v[0], v[4]); orderPair(v[1], v[5]); orderPair(v[2], v[6]); orderPair(v[3], v[7]);
    orderPair(v[0], v[1]); orderPair(v[2], v[3]); orderPair(v[4], v[5]); orderPair(v[6], v[7]);
    orderPair(v[2], v[4]); orderPair(v[3], v[5]);
    orderPair(v[1], v[4]); orderPair(v[3], v[6]);
    orderPair(v[1], v[2]); orderPair(v[3], v[4]); orderPair(v[5], v[6]);
}

// Merges two runs of eight in non-increasing order, v[0 .. 7] and
// v[8 .. 15], with the 25 comparisons of an odd-even merge.
inline void mergeEights(double *v)
{
    orderPair(v[0], v[8]); orderPair(v[4], v[12]); orderPair(v[4], v[8]);
    orderPair(v[2], v[10]); orderPair(v[6], v[14]); orderPair(v[6], v[10]);
    orderPair(v[2], v[4]); orderPair(v[6], v[8]); orderPair(v[10], v[12]);
    orderPair(v[1], v[9]); orderPair(v[5], v[13]); orderPair(v[5], v[9]);
    orderPair(v[3], v[11]); orderPair(v[7], v[15]); orderPair(v[7], v[11]);
    orderPair(v[3], v[5]); orderPair(v[7], v[9]); orderPair(v[11], v[13]);
    orderPair(v[1], v[2]); orderPair(v[3], v[4]); orderPair(v[5], v[6]); orderPair(v[7], v[8]);
    orderPair(v[9], v[10]); orderPair(v[11], v[12]); orderPair(v[13], v[14]);
}

// Sorts up to networkSize candidates into non-increasing order with a fixed
// network (19 comparisons for up to eight, 63 for up to sixteen), so that no
// branch depends on their values: the places after them hold -inf meanwhile.
void sortFewCandidates(double *values, int32_t count)
{
    double *padding = values + count;
#pragma GCC unroll 16
    for (int i = 0; i < networkSize; ++i)
        padding[i] = -HUGE_VAL;
    double v[networkSize];
    if (count <= 8) {
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            v[i] = values[i];
        sortEight(v);
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i)
            values[i] = v[i];
        return;
    }
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        v[i] = values[i];
    sortEight(v);
    sortEight(v + 8);
    mergeEights(v);
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i)
        values[i] = v[i];
}

// searchLevel over many candidates, for when they came in non-increasing
// order (equal or sorted magnitudes), checking that order as it goes: false
// when they are not in it (the caller then orders them by a heap), else the
// level searchLevel finds over them. length is count, or count - 1 when the
// last candidate is the appended 0, which ends no prefix.
//
// Four levels at a time: a block in order whose four levels all fail for
// certain (the test of levelPasses) takes one branch; a level where either
// is in doubt is taken alone.
bool searchIfInOrder(double t, int32_t length, const double *values, int32_t count, double nextBelow,
                     Level &level)
{
    const int32_t blocked = length < count ? length : count - 1;  // levels whose next is a candidate
    LevelSearch search(t);
    int32_t l = 0;
    while (l < length) {
        if (l + 4 <= blocked && search.skipFour(values + l, values + l + 1)) {
            l += 4;
            continue;
        }
        const double current = values[l];
        const bool hasNext = l + 1 < count;
        const double next = hasNext ? values[l + 1] : nextBelow;
        if (hasNext && !(next <= current))
            return false;
        double c;
        if (search.passes(current, next, c)) {
            // The rest is unread, but must not exceed next either.
            for (int32_t i = l + 2; i < count; ++i)
                if (!(values[i] <= next))
                    return false;
            level = Level{true, c, current};
            return true;
        }
        ++l;
    }
    level = Level{false, 0.0, 0.0};
    return true;
}

// The search over the candidates; true when it settled the group, which it
// always does when they are everything. deep: the search will read nearly
// all of them (see narrowCandidates).
bool searchCandidates(InstructionSet set, const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                      double *values, const Candidates &kept, int32_t k, bool deep)
{
    const double t = layout.x[layout.n + g];
    const int32_t length = kept.everything ? k : kept.count;
    Level level;
    if (kept.count <= networkSize) {
        sortFewCandidates(values, kept.count);
        SortedOrder order{values, 0, kept.count, kept.nextBelow};
        level = searchLevel(t, length, order);
    } else if (!searchIfInOrder(t, length, values, kept.count, kept.nextBelow, level)) {
        // A search that reads nearly all of them sorts them at once.
        const int32_t pops = PopThenSortOrder::popsBeforeSort(kept.count, deep);
        if (pops > 0)
            buildMagnitudeHeap(values, kept.count);
        PopThenSortOrder order(values, kept.count, kept.nextBelow, values + kept.count, pops);
        level = searchLevel(t, length, order);
    }
    if (!level.found && !kept.everything)
        return false;
    projectAtLevel(set, layout, g, y, memberValues, level);
    return true;
}

}  // namespace

void projectAtLevel(InstructionSet set, const GroupLayout &layout, int32_t g, double *y, const double *memberValues,
                    const Level &level)
{
    if (!level.found)
        zeroGroup(layout, g, y);
    else if (level.cutoff > level.c)
        clampGroup(set, layout, g, y, memberValues, level.c);
    else
        clipGroup(layout, g, y, memberValues, level.c, level.cutoff);
}

void projectFromCandidates(InstructionSet set, const GroupLayout &layout, int32_t g, double *y,
                           const MaxNormScratch &scratch, const GatheredGroup &group)
{
    const double t = layout.x[layout.n + g];
    const int32_t k = group.k;
    double *values = scratch.magnitudes;

    // The first candidate's level is a first threshold. When it is not
    // positive, the bound outweighs the largest magnitude: the group is zero
    // when it outweighs them all, which the sum in any order settles unless
    // it is too close to call.
    double threshold = justBelow((t + (0.0 + group.largest)) / 2.0);
    if (!(threshold > 0)) {
        if (t + group.sumEstimate + 2 * zeroMargin(group.sumEstimate, k) <= 0) {
            zeroGroup(layout, g, y);
            return;
        }
        threshold = justBelow((t + group.sumEstimate) / static_cast<double>(k + 1));
    }
    if (!(threshold < group.largest))
        threshold = -HUGE_VAL;
    // The average of t with the lanes' largest is often far higher: for
    // 1,000 normally distributed members, about 2.3 with eight lanes against
    // 1.6, keeping a fifth as many candidates.
    const double fromLanes = justBelow((t + group.laneLargestSum) / (group.lanes + 1.0));
    if (fromLanes > threshold && fromLanes < group.largest)
        threshold = fromLanes;

    Candidates kept = collectCandidates(set, scratch.memberValues, k, threshold, values);
    const bool deep = kept.count > networkSize && narrowCandidates(set, t, group.largest, values, kept);
    if (searchCandidates(set, layout, g, y, scratch.memberValues, values, kept, k, deep))
        return;
    // The threshold was above the level after all: search everything.
    kept = collectCandidates(set, scratch.memberValues, k, -HUGE_VAL, values);
    searchCandidates(set, layout, g, y, scratch.memberValues, values, kept, k, false);
}

}  // namespace detail
}  // namespace conetools
