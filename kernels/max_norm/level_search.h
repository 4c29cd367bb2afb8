// The documented level search of the max-norm rule. The magnitudes sorted
// into non-increasing order, with a 0 appended, m_0 >= m_1 >= ... >= m_k = 0,
// are read in that order; level l adds m_l to the running sum s_l and passes
// when c_l = (t + s_l) / (l + 2) is positive and exceeds m_{l+1}. The first
// level that passes decides the group (1 in the argument of max_norm_rule.h).
//
// searchInOrder is the one search, over magnitudes from a source: an array
// (searchLevels: the candidate search's, in order or sorted, and the
// documented arrangement), the members as the gather reads them
// (gatherGroup, per_target/gather.h), or a block's sorted magnitudes in
// registers, one group a lane (block_projection.h). LevelSearch holds the
// scalar state, whose levels are tested with levelPasses and
// fourLevelsFail; LaneSearch the lanes', which divide in every lane.
#ifndef CONETOOLS_LEVEL_SEARCH_H
#define CONETOOLS_LEVEL_SEARCH_H

#include <stdint.h>

#include "../common/sequences.h"

#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)
#include <emmintrin.h>
#endif

namespace conetools {
namespace detail {

// Two orders' sums of k non-negative terms lie within k * 2^-52 * sum of
// each other (7 in the argument of max_norm_rule.h). The margin is four
// times that again, and k + 2 covers the bound's own rounding and k = 0:
// when t + sum + 2 * zeroMargin(sum, k) <= 0 for the magnitudes summed in
// any order, no level passes and the group is zero.
constexpr double sumErrorPerTerm = 0x1p-50;

inline double zeroMargin(double sum, int32_t k)
{
    return sum * (static_cast<double>(k) + 2) * sumErrorPerTerm;
}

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
    // passes, with level set; else the search moves past it.
    bool passes(double current, double next, Level &level)
    {
        s = s + current;
        double c;
        if (levelPasses(t, s, places, next, c)) {
            level = Level{true, c, current};
            return true;
        }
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

// step() for each of a fixed number of levels, until it returns false.
template <typename Step, size_t... level>
__attribute__((always_inline)) inline void stepEach(const Step &step, IndexSequence<level...>)
{
    static_cast<void>(((static_cast<void>(level), step()) && ...));
}

// Where searchInOrder stopped: at the level that passed, at the level
// whose next magnitude came out of order (above it, or NaN), or after the
// last level.
enum class Stop { passed, outOfOrder, exhausted };

// The one level search, over magnitudes from a source that reads them in
// order: m_l is source.at(l), called first for each level, and its next
// m_{l+1} is source.next(l), which may be out of order; source.inOrder(l,
// current, next) says whether the search may go on; source.skipFour(search,
// l) takes levels l .. l + 3 at once when they are in order and all fail
// for certain (LevelSearch::skipFour), which gives what the four one at a
// time would. Levels from l on, up to length; four at a time only while
// l + 4 <= blocked, the levels whose next the source reads. l is left at
// the level where it stopped, current at its magnitude, and search holds
// the sum of the levels before it (and its own, when it passed, with level
// set by search.passes).
//
// The magnitudes are doubles (LevelSearch), or vectors of a block's groups,
// one group a lane (LaneSearch, block_projection.h), whose search passes
// once every lane has its level. Those each lane's network sorted
// (Source::sortedLanes) are in order by construction and are taken one
// level at a time: such a source has neither skipFour nor inOrder, and
// blocked is unused. A source of a fixed number of levels
// (Source::levels, 0 for any) has each level's code of its own, so that
// its magnitudes can stay in registers.
//
// Inlined into each caller, so that its loop lies in the caller's function,
// which starts a cache line, and not wherever the linker puts a shared copy.
template <typename Source, typename Search, typename Magnitude, typename Found>
__attribute__((always_inline)) inline Stop searchInOrder(Source &source, int32_t length, int32_t blocked,
                                                         Search &search, int32_t &l, Magnitude &current,
                                                         Found &level)
{
    Stop stop = Stop::exhausted;
    // Level l, or four from it: false where the search stops.
    const auto step = [&]() __attribute__((always_inline)) {
        if constexpr (!Source::sortedLanes) {
            if (l + 4 <= blocked && source.skipFour(search, l)) {
                l += 4;
                return true;
            }
        }
        current = source.at(l);
        const Magnitude next = source.next(l);
        if constexpr (!Source::sortedLanes) {
            if (!source.inOrder(l, current, next)) {
                stop = Stop::outOfOrder;
                return false;
            }
        }
        if (search.passes(current, next, level)) {
            stop = Stop::passed;
            return false;
        }
        ++l;
        return true;
    };
    if constexpr (Source::levels > 0)
        stepEach(step, MakeIndexSequence<Source::levels>());
    else
        while (l < length && step()) {
        }
    return stop;
}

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

// Magnitudes held in an array, values[0 .. count-1], then nextBelow, the
// largest left out of them (none is when they are all k + 1).
struct ArrayMagnitudes {
    static constexpr int levels = 0;
    static constexpr bool sortedLanes = false;
    const double *values;
    int32_t count;
    double nextBelow;
    Order order;

    bool skipFour(LevelSearch &search, int32_t l) { return search.skipFour(values + l, values + l + 1); }
    double at(int32_t l) const { return values[l]; }
    double next(int32_t l) const { return l + 1 < count ? values[l + 1] : nextBelow; }
    bool inOrder(int32_t l, double current, double next) const
    {
        return order == Order::arranged || !(l + 1 < count) || next <= current;
    }
};

// The search over magnitudes in an array (ArrayMagnitudes), levels
// 0 .. length-1; length is count, or count - 1 when the last value is the
// appended 0, which ends no prefix. Returns false when the order is checked
// and they are not in it, the rest after a passing level's next included
// (level is then unset); else true, with level what the documented search
// finds.
__attribute__((always_inline)) inline bool searchLevels(double t, int32_t length, const double *values,
                                                      int32_t count, double nextBelow, Order order, Level &level)
{
    ArrayMagnitudes source{values, count, nextBelow, order};
    LevelSearch search(t);
    int32_t l = 0;
    double current = 0.0;  // set by the level where the search stops
    const Stop stop = searchInOrder(source, length, length < count ? length : count - 1, search, l, current, level);
    if (stop == Stop::outOfOrder)
        return false;
    if (stop == Stop::exhausted) {
        level = Level{false, 0.0, 0.0};
        return true;
    }
    // The rest is unread, but must not exceed next either.
    if (order == Order::checked) {
        const double next = source.next(l);
        for (int32_t i = l + 2; i < count; ++i)
            if (!(values[i] <= next))
                return false;
    }
    return true;
}

}  // namespace detail
}  // namespace conetools

#endif
