// What the vector-lane kernels share: the lane vectors of each width, the
// loads of one member position across consecutive groups, and sums and
// products in their written operand order (ordered_ops.h, in vector form).
// Only for builds with lanes (instruction_sets.h).
#ifndef PROJECTION_LANES_H
#define PROJECTION_LANES_H

#include <stddef.h>
#include <stdint.h>

#include <type_traits>
#include <utility>

#include "conetools/group_layout.h"
#include "instruction_sets.h"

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

// a = a + b and a = a * b, a's NaN kept when both are NaN: the vector forms
// of orderedAdd and orderedMul. By reference, so that no wide vector crosses
// a call; they are always inlined into the function of their width.
template <typename Vector>
__attribute__((always_inline)) inline void addInOrder(Vector &a, const Vector &b)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("addpd %1, %0" : "+x"(a) : "x"(b));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vaddpd %1, %0, %0" : "+x"(a) : "x"(b));
    else
        __asm__("vaddpd %1, %0, %0" : "+v"(a) : "v"(b));
}

template <typename Vector>
__attribute__((always_inline)) inline void mulInOrder(Vector &a, const Vector &b)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("mulpd %1, %0" : "+x"(a) : "x"(b));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vmulpd %1, %0, %0" : "+x"(a) : "x"(b));
    else
        __asm__("vmulpd %1, %0, %0" : "+v"(a) : "v"(b));
}

// a = sqrt(a) in every lane, correctly rounded as the scalar sqrt.
template <typename Vector>
__attribute__((always_inline)) inline void sqrtInLanes(Vector &a)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("sqrtpd %0, %0" : "+x"(a));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vsqrtpd %0, %0" : "+x"(a));
    else
        __asm__("vsqrtpd %0, %0" : "+v"(a));
}

// a = a > b ? a : b and a = a < b ? a : b in every lane, each one
// instruction with exactly these semantics (a comparison and a blend
// otherwise). By reference, as above.
template <typename Vector>
__attribute__((always_inline)) inline void keepLarger(Vector &a, const Vector &b)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("maxpd %1, %0" : "+x"(a) : "x"(b));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vmaxpd %1, %0, %0" : "+x"(a) : "x"(b));
    else
        __asm__("vmaxpd %1, %0, %0" : "+v"(a) : "v"(b));
}

template <typename Vector>
__attribute__((always_inline)) inline void keepSmaller(Vector &a, const Vector &b)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("minpd %1, %0" : "+x"(a) : "x"(b));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vminpd %1, %0, %0" : "+x"(a) : "x"(b));
    else
        __asm__("vminpd %1, %0, %0" : "+v"(a) : "v"(b));
}

// Member j of each of the W groups, one per lane, built from scalar loads
// (a wide load of values just stored one by one would stall).
// GCC 12 builds the vector by inserting into value's old contents and then
// warns that they may be uninitialized, although every lane is written.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
template <typename Vector, size_t... lane>
__attribute__((always_inline)) inline void gatherMember(Vector &value, const double *x, const int32_t *members,
                                                        const int32_t *start, int32_t j, std::index_sequence<lane...>)
{
    value = Vector{x[members[start[lane] + j]]...};
}
#pragma GCC diagnostic pop

// run(std::integral_constant<int, k>()) for a run-time k from 1 to
// laneGroupLimit, so that a block's loops unroll for its group size.
template <int K = 1, typename Run>
__attribute__((always_inline)) inline void withGroupSize(int32_t k, Run run)
{
    if constexpr (K < laneGroupLimit) {
        if (k != K) {
            withGroupSize<K + 1>(k, run);
            return;
        }
    }
    run(std::integral_constant<int, K>());
}

// Walks the groups in ascending order: W consecutive groups of one size
// from 1 to laneGroupLimit go to block(g, k) together, every other group to
// single(g) alone.
template <int W, typename Block, typename Single>
__attribute__((always_inline)) inline void forGroupsInBlocks(const GroupLayout &layout, Block block, Single single)
{
    int32_t g = 0;
    while (g < layout.G) {
        const int32_t k = groupSize(layout, g);
        bool together = k >= 1 && k <= laneGroupLimit && g + W <= layout.G;
        for (int i = 1; together && i < W; ++i)
            together = groupSize(layout, g + i) == k;
        if (together) {
            block(g, k);
            g += W;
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
