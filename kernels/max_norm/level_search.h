// The documented level search of the max-norm rule. The magnitudes sorted
// into non-increasing order, with a 0 appended, m_0 >= m_1 >= ... >= m_k = 0,
// are read in that order; level l adds m_l to the running sum s_l and passes
// when c_l = (t + s_l) / (l + 2) is positive and exceeds m_{l+1}. The first
// level that passes decides the group (1 in the argument of max_norm_rule.h).
//
// LevelSearch holds the running state, and searchLevels steps it over
// magnitudes in an array: the candidate search's, in order or sorted, and
// the documented arrangement. The search while gathering (gatherGroup,
// per_target/gather.h) takes the same steps with the state in locals, and
// the lanes (block_projection.h) in vector form, one group per lane; all
// test levels with levelPasses and fourLevelsFail.
#ifndef CONETOOLS_LEVEL_SEARCH_H
#define CONETOOLS_LEVEL_SEARCH_H

#include <stdint.h>

#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)
#include <emmintrin.h>
#endif

namespace conetools {
namespace detail {

// What the search found: the level c and the magnitude at its prefix end,
// which members must reach to clip.
struct Level {
    bool found;
    double c;
    double cutoff;
};

// Whether the level of a prefix with sum s and places = l + 2 terms,
// c = (t + s) / places, is positive and exceeds next; c is set when it is.
// Most levels fail, and a division per level would cost more than the
// running sum that bounds a search: a level that fails for certain (5)
// takes none. A NaN makes that test false and takes the division.
inline bool levelPasses(double t, double s, double places, double next, double &c)
{
    if (t + s < next * places)
        return false;
    c = (t + s) / places;
    return c > 0 && c > next;
}

// Four levels in a row at once, for a search reading magnitudes in order:
// level j adds current[j] to the running sum (s_j = s_{j-1} + current[j],
// from s) and has next[j] next and places + j places. True when every
// next[j] <= current[j] (in order; false with a NaN) and every level fails
// for certain by the test of levelPasses; then sum is s_3. Otherwise the
// caller takes the four one at a time. The tests run in pairs of lanes,
// each lane exactly the scalar test; one branch for four levels makes a
// long run of failing levels cost about its additions, whatever the code's
// placement.
inline bool fourLevelsFail(double t, double s, double places, const double *current, const double *next,
                           double &sum)
{
    typedef double Pair __attribute__((vector_size(16)));
    const double s0 = s + current[0], s1 = s0 + current[1], s2 = s1 + current[2], s3 = s2 + current[3];
    sum = s3;
    // The pairs built as generic vectors, so that the compiler takes them
    // from memory or from registers, wherever they are.
    const Pair bound = {t, t};
    const Pair sums01 = {s0, s1}, sums23 = {s2, s3};
    const Pair current01 = {current[0], current[1]}, current23 = {current[2], current[3]};
    const Pair next01 = {next[0], next[1]}, next23 = {next[2], next[3]};
    const Pair places01 = {places, places + 1.0}, places23 = {places + 2.0, places + 3.0};
#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)
    // The tests in SSE2's own operations: the comparisons' masks stay in the
    // registers and one instruction gathers them, where GCC moves the lanes
    // of a generic vector's mask out one at a time.
    const __m128d inOrder = _mm_and_pd(_mm_cmple_pd(next01, current01), _mm_cmple_pd(next23, current23));
    const __m128d fail01 = _mm_cmplt_pd(_mm_add_pd(bound, sums01), _mm_mul_pd(next01, places01));
    const __m128d fail23 = _mm_cmplt_pd(_mm_add_pd(bound, sums23), _mm_mul_pd(next23, places23));
    return _mm_movemask_pd(_mm_and_pd(inOrder, _mm_and_pd(fail01, fail23))) == 3;
#else
    typedef int64_t PairMask __attribute__((vector_size(16)));
    const PairMask fail = (next01 <= current01) & (next23 <= current23) & (bound + sums01 < next01 * places01) &
                          (bound + sums23 < next23 * places23);
    return fail[0] & fail[1];
#endif
}

// The search's state after the levels tried so far: the magnitudes read,
// summed in order, and the places of the next level.
struct LevelSearch {
    double t;
    double s = 0.0;
    double places = 2.0;  // l + 2, exact as a double for any group size

    explicit LevelSearch(double bound) : t(bound) {}

    // The next level, which adds current and has next next: true when it
    // passes, with c set; else the search moves past it.
    bool passes(double current, double next, double &c)
    {
        s = s + current;
        if (levelPasses(t, s, places, next, c))
            return true;
        places += 1.0;
        return false;
    }

    // The next four levels, from current[0 .. 3] with next[0 .. 3] next:
    // true when they are in order and all fail for certain (fourLevelsFail);
    // then the search moves past them. Otherwise it stays where it was.
    bool skipFour(const double *current, const double *next)
    {
        double sum;
        if (!fourLevelsFail(t, s, places, current, next, sum))
            return false;
        s = sum;
        places += 4.0;
        return true;
    }
};

// What a search over an array may assume of its order.
enum class Order {
    // Candidates that may be out of order: the search gives up at the
    // first magnitude above the one before it, or, once a level passes, at
    // any later one above that level's next.
    checked,
    // The documented arrangement, whatever it holds (a NaN, and past it
    // magnitudes in any order): every level is tried in turn.
    arranged,
};

// The one search over magnitudes held in an array: values[0 .. count-1],
// then nextBelow, the largest left out of them (none is when they are all
// k + 1), levels 0 .. length-1 tried in turn; length is count, or count - 1
// when the last value is the appended 0, which ends no prefix. Returns
// false when the order is checked and they are not in it (level is then
// unset); else true, with level what the documented search finds.
//
// Four levels at a time: a block in order whose four levels all fail for
// certain (the test of levelPasses) takes one branch, and gives what the
// four one at a time would; a level where either is in doubt is taken alone.
// Inlined into each caller, so that its loop lies in the caller's function,
// which starts a cache line, and not wherever the linker puts a shared copy.
__attribute__((always_inline)) inline bool searchLevels(double t, int32_t length, const double *values,
                                                      int32_t count, double nextBelow, Order order, Level &level)
{
    const int32_t blocked = length < count ? length : count - 1;  // levels whose next is a value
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
        if (order == Order::checked && hasNext && !(next <= current))
            return false;
        double c;
        if (search.passes(current, next, c)) {
            // The rest is unread, but must not exceed next either.
            if (order == Order::checked) {
                for (int32_t i = l + 2; i < count; ++i)
                    if (!(values[i] <= next))
                        return false;
            }
            level = Level{true, c, current};
            return true;
        }
        ++l;
    }
    level = Level{false, 0.0, 0.0};
    return true;
}

}  // namespace detail
}  // namespace conetools

#endif
