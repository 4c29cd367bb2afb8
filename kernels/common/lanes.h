// What the vector-lane kernels share: the lane vectors of each width, the
// loads of one member position across consecutive groups, and sums and
// products in their written operand order (ordered_ops.h, in vector form).
// Only for builds with lanes (instruction_sets.h).
#ifndef CONETOOLS_LANES_H
#define CONETOOLS_LANES_H

#include <stddef.h>
#include <stdint.h>

#include "conetools/group_layout.h"
#include "conetools/project_groups.h"
#include "instruction_sets.h"
#include "sequences.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

// Largest group the lanes take: the member values of a block stay in
// registers and a small buffer.
constexpr int32_t laneGroupLimit = 16;

template <int W>
struct Lanes;
template <>
struct Lanes<2> {
    typedef double Vector __attribute__((vector_size(16)));
    typedef long long Mask __attribute__((vector_size(16)));  // what a comparison gives
};
template <>
struct Lanes<4> {
    typedef double Vector __attribute__((vector_size(32)));
    typedef long long Mask __attribute__((vector_size(32)));  // what a comparison gives
};
template <>
struct Lanes<8> {
    typedef double Vector __attribute__((vector_size(64)));
    typedef long long Mask __attribute__((vector_size(64)));  // what a comparison gives
};

// The lane instructions whose exact form matters, spelled out once per
// width, each by reference so that no wide vector crosses a call:
// addInOrder and mulInOrder (a = a + b, a = a * b, a's NaN kept when both
// are NaN: the vector forms of orderedAdd and orderedMul), keepLarger and
// keepSmaller (a = a > b ? a : b and a = a < b ? a : b, one instruction
// each where a comparison and a blend would do), sqrtInLanes (correctly
// rounded, as the scalar sqrt). GCC checks an inline instruction's
// registers once it is inlined into the function of its width; clang
// checks them in the function that holds the instruction, so there each
// wide form is a function of its width, which its caller takes in once
// inlined itself.
//
// The AVX forms carry {vex3}, the three-byte prefix: an assembler may
// otherwise swap the two sources of an addition or multiplication whose
// second source is one of registers 8 to 15, for the shorter prefix, and so
// keep the other NaN when two meet.
#if defined(__clang__)
#define CONETOOLS_LANE_WIDTH(features) __attribute__((target(features))) inline
#else
#define CONETOOLS_LANE_WIDTH(features) __attribute__((always_inline)) inline
#endif

#define CONETOOLS_LANE_BINARY(name, instruction)                                                    \
    __attribute__((always_inline)) inline void name(Lanes<2>::Vector &a, const Lanes<2>::Vector &b) \
    {                                                                                               \
        __asm__(instruction " %1, %0" : "+x"(a) : "x"(b));                                          \
    }                                                                                               \
    CONETOOLS_LANE_WIDTH("avx2") void name(Lanes<4>::Vector &a, const Lanes<4>::Vector &b)          \
    {                                                                                               \
        __asm__("%{vex3%} v" instruction " %1, %0, %0" : "+x"(a) : "x"(b));                         \
    }
// The eight-lane form, for the operations the AVX-512 paths use.
#define CONETOOLS_LANE_BINARY_EIGHT(name, instruction)                                        \
    CONETOOLS_LANE_WIDTH("avx512f") void name(Lanes<8>::Vector &a, const Lanes<8>::Vector &b) \
    {                                                                                         \
        __asm__("v" instruction " %1, %0, %0" : "+v"(a) : "v"(b));                            \
    }

CONETOOLS_LANE_BINARY(addInOrder, "addpd")
CONETOOLS_LANE_BINARY(mulInOrder, "mulpd")
CONETOOLS_LANE_BINARY(keepLarger, "maxpd")
CONETOOLS_LANE_BINARY(keepSmaller, "minpd")
CONETOOLS_LANE_BINARY_EIGHT(mulInOrder, "mulpd")
CONETOOLS_LANE_BINARY_EIGHT(keepLarger, "maxpd")
CONETOOLS_LANE_BINARY_EIGHT(keepSmaller, "minpd")
#undef CONETOOLS_LANE_BINARY
#undef CONETOOLS_LANE_BINARY_EIGHT

__attribute__((always_inline)) inline void sqrtInLanes(Lanes<2>::Vector &a)
{
    __asm__("sqrtpd %0, %0" : "+x"(a));
}

CONETOOLS_LANE_WIDTH("avx2") void sqrtInLanes(Lanes<4>::Vector &a)
{
    __asm__("vsqrtpd %0, %0" : "+x"(a));
}

// Lane i's sign bit as bit i: for a comparison's mask, which lanes hold.
// GCC otherwise tests the lanes one by one, with a branch for each.
__attribute__((always_inline)) inline int laneSigns(const Lanes<2>::Mask &a)
{
    int bits;
    __asm__("movmskpd %1, %0" : "=r"(bits) : "x"(a));
    return bits;
}

CONETOOLS_LANE_WIDTH("avx2") int laneSigns(const Lanes<4>::Mask &a)
{
    int bits;
    __asm__("vmovmskpd %1, %0" : "=r"(bits) : "x"(a));
    return bits;
}
#undef CONETOOLS_LANE_WIDTH

// A vector of W lanes, lane i from load(i), built from scalar loads (a
// wide load of values just stored one by one would stall): two loads make
// a pair, pairs are put side by side, rather than lane by lane into one
// register, where each lane would wait on the one before.
template <typename Vector, typename Load, size_t... p>
__attribute__((always_inline)) inline void buildLanes(Vector &value, Load load, IndexSequence<p...>)
{
    typedef Lanes<2>::Vector Pair;
    const Pair pairs[] = {Pair{load(2 * p), load(2 * p + 1)}...};
    if constexpr (sizeof...(p) == 1) {
        value = pairs[0];
    } else if constexpr (sizeof...(p) == 2) {
        value = __builtin_shufflevector(pairs[0], pairs[1], 0, 1, 2, 3);
    } else {
        static_assert(sizeof...(p) == 4, "two, four or eight lanes");
        const Lanes<4>::Vector low = __builtin_shufflevector(pairs[0], pairs[1], 0, 1, 2, 3);
        const Lanes<4>::Vector high = __builtin_shufflevector(pairs[2], pairs[3], 0, 1, 2, 3);
        value = __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7);
    }
}

// Member j of each of W consecutive groups of K members, one per lane.
// Such groups own consecutive runs of the member list, so group i's
// members start at block + i * K: one base register for the whole block.
template <int K, typename Vector, size_t... lane>
__attribute__((always_inline)) inline void gatherMember(Vector &value, const double *x, const int32_t *block, int j,
                                                        IndexSequence<lane...>)
{
    buildLanes(value, [&](size_t i) __attribute__((always_inline)) { return x[block[static_cast<int>(i) * K + j]]; },
               MakeIndexSequence<sizeof...(lane) / 2>());
}

// Members at positions[0 .. W-1], one per lane.
template <typename Vector, size_t... lane>
__attribute__((always_inline)) inline void gatherPositions(Vector &value, const double *x, const int32_t *members,
                                                           int32_t first, IndexSequence<lane...>)
{
    buildLanes(value, [&](size_t i) __attribute__((always_inline)) { return x[members[first + static_cast<int32_t>(i)]]; },
               MakeIndexSequence<sizeof...(lane) / 2>());
}

// Clears the upper halves of the wide registers, after which scalar code in
// the legacy SSE encoding (the inline forms of double_selections.h) no longer
// waits on them; a width-generic kernel calls it once inlined into the
// function of its width.
__attribute__((target("avx"))) inline void clearUpperHalves()
{
    __builtin_ia32_vzeroupper();
}

// y[targets[i]] = value[i] for each lane i in turn, the lanes taken from
// the register two at a time (see writeLanes).
template <typename Vector, size_t... p>
__attribute__((always_inline)) inline void storeLanes(double *y, const int32_t *targets, const Vector &value,
                                                      IndexSequence<p...>)
{
    const auto storePair = [&](auto P) __attribute__((always_inline)) {
        constexpr int i = decltype(P)::value * 2;
        const Lanes<2>::Vector pair = __builtin_shufflevector(value, value, i, i + 1);
        y[targets[i]] = pair[0];
        y[targets[i + 1]] = pair[1];
    };
    (storePair(IntConstant<static_cast<int>(p)>()), ...);
}

// The members of groups g .. g + W - 1, each of K members: values[j] holds
// member j of each.
template <int W, int K>
__attribute__((always_inline)) inline void gatherBlock(const GroupLayout &layout, int32_t g,
                                                       typename Lanes<W>::Vector (&values)[K])
{
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j)
        gatherMember<K>(values[j], layout.x, layout.groupMembers + layout.groupStart[g], j,
                        MakeIndexSequence<W>());
}

// project(first, values) for the blocks of groups g .. g + blocks * W - 1,
// each of K members, in order, with values gathered by gatherBlock. Each
// block's members are read while the block before is projected, so that
// their loads overlap its arithmetic rather than wait for it (one reason
// why y must not share storage with x).
template <int W, int K, typename Project>
__attribute__((always_inline)) inline void projectBlocks(const GroupLayout &layout, int32_t g, int32_t blocks,
                                                         Project project)
{
    typedef typename Lanes<W>::Vector Vector;
    // Step b reads block b and projects block b - 1: one place for each,
    // which keeps each function of a width and size half as large.
    Vector values[K];
    for (int32_t b = 0; b <= blocks; ++b) {
        Vector current[K];
#pragma GCC unroll 16
        for (int j = 0; j < K; ++j)
            current[j] = values[j];
        if (b < blocks)
            gatherBlock<W, K>(layout, g + b * W, values);
        if (b > 0)
            project(g + (b - 1) * W, current);
    }
}

// Lanes 2p and 2p + 1 of each result, for each p in turn (see writeLanes).
template <int K, typename Vector, size_t... p>
__attribute__((always_inline)) inline void writeLanePairs(const GroupLayout &layout, int32_t g,
                                                          const Vector (&results)[K], const Vector &bound, double *y,
                                                          IndexSequence<p...>)
{
    const int32_t *block = layout.groupMembers + layout.groupStart[g];  // see gatherMember
    const auto writePair = [&](auto P) __attribute__((always_inline)) {
        constexpr int i = decltype(P)::value * 2;
        Lanes<2>::Vector pairs[K];
#pragma GCC unroll 16
        for (int j = 0; j < K; ++j)
            pairs[j] = __builtin_shufflevector(results[j], results[j], i, i + 1);
        const Lanes<2>::Vector bounds = __builtin_shufflevector(bound, bound, i, i + 1);
#pragma GCC unroll 2
        for (int h = 0; h < 2; ++h) {
            const int32_t *group = block + (i + h) * K;
#pragma GCC unroll 16
            for (int j = 0; j < K; ++j)
                y[group[j]] = pairs[j][h];
            y[layout.n + g + i + h] = bounds[h];
        }
    };
    (writePair(IntConstant<static_cast<int>(p)>()), ...);
}

// Writes the outcome of groups g .. g + W - 1, each of K members: lane i's
// results[j] to its member j and its bound[i] to its bound, group by group
// in ascending order, so that a variable in several groups keeps the later
// group's value. The lanes are taken from the registers two at a time:
// storing the vectors to memory and reading single lanes back makes every
// read wait on a wide store.
template <int K, typename Vector>
__attribute__((always_inline)) inline void writeLanes(const GroupLayout &layout, int32_t g, const Vector (&results)[K],
                                                      const Vector &bound, double *y)
{
    constexpr int W = sizeof(Vector) / sizeof(double);
    // The member indices were read for the gather already; reading them
    // again is cheaper than keeping up to 128 of them live across the block.
    __asm__ volatile("" ::: "memory");
    writeLanePairs(layout, g, results, bound, y, MakeIndexSequence<W / 2>());
}

// run(IntConstant<k>()) for a run-time k from 1 to
// laneGroupLimit, so that a block's loops unroll for its group size.
// The kernels make each width and size a function of its own, which keeps
// every function small enough for the compilers to optimise quickly, also
// under the sanitizers.
template <int K = 1, typename Run>
__attribute__((always_inline)) inline void withGroupSize(int32_t k, Run run)
{
    if constexpr (K < laneGroupLimit) {
        if (k != K) {
            withGroupSize<K + 1>(k, run);
            return;
        }
    }
    run(IntConstant<K>());
}

// Copies the variables, then walks the groups in ascending order: runs of
// W consecutive groups of one size k from 1 to laneGroupLimit, as many
// such blocks as follow each other, go to
// block(IntConstant<k>(), g, blocks) together, every other
// group to single(g) alone.
template <int W, typename Block, typename Single>
void projectInBlocks(const GroupLayout &layout, double *y, Block block, Single single)
{
    copyVariables(layout, y);
    const int32_t *start = layout.groupStart;
    int32_t g = 0;
    while (g < layout.G) {
        const int32_t k = groupSize(layout, g);
        if (k >= 1 && k <= laneGroupLimit) {
            // The groups of k members that follow: whole blocks of them,
            // then the rest alone.
            int32_t end = g + 1;
            while (end < layout.G && static_cast<int64_t>(start[end + 1]) - start[end] == k)
                ++end;
            const int32_t blocks = (end - g) / W;
            if (blocks > 0)
                withGroupSize(k, [&](auto K) { block(K, g, blocks); });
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
