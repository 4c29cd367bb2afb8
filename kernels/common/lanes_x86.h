// The lane primitives of the x86 targets (SSE2, AVX2, AVX-512), complete for
// them: sums and products in their written operand order (ordered_ops.h, in
// vector form), the larger and smaller of two lanes, square roots, the
// lanes' sign bits, the clearing of the wide registers' upper halves, and
// the lane masks behind one set of operations (comparisons, tests of any
// and all lanes, selections, packed stores). lanes_arm64.h has the same
// names for NEON. Included through lane_primitives.h.
#ifndef CONETOOLS_LANES_X86_H
#define CONETOOLS_LANES_X86_H

#include <stdint.h>

#include "lane_vectors.h"

#if defined(CONETOOLS_LANES_X86)

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace conetools {
namespace detail {

// The lane instructions whose exact form matters, spelled out once per
// width, each by reference so that no wide vector crosses a call:
// orderedAddLanes and orderedMulLanes (a = a + b, a = a * b, a's NaN kept when both
// are NaN: the vector forms of orderedAdd and orderedMul), keepLarger and
// keepSmaller (a = a > b ? a : b and a = a < b ? a : b, one instruction
// each where a comparison and a blend would do), sqrtInLanes (correctly
// rounded, as the scalar sqrt). GCC checks an inline instruction's
// registers once it is inlined into the function of its width; clang
// checks them in the function that holds the instruction, so there each
// wide form is a function of its width, which its caller takes in once
// inlined itself. The eight-lane forms carry the AVX-512 target's own
// features (for_each_target.h): clang 14 calls a function of AVX-512F
// alone from one that also has AVX-512VL, rather than inline it.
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
// The eight-lane form, for the operations the AVX-512 target uses.
#define CONETOOLS_LANE_BINARY_EIGHT(name, instruction)                                                 \
    CONETOOLS_LANE_WIDTH("avx512f,avx512vl") void name(Lanes<8>::Vector &a, const Lanes<8>::Vector &b) \
    {                                                                                                  \
        __asm__("v" instruction " %1, %0, %0" : "+v"(a) : "v"(b));                                     \
    }

CONETOOLS_LANE_BINARY(orderedAddLanes, "addpd")
CONETOOLS_LANE_BINARY(orderedMulLanes, "mulpd")
CONETOOLS_LANE_BINARY(keepLarger, "maxpd")
CONETOOLS_LANE_BINARY(keepSmaller, "minpd")
CONETOOLS_LANE_BINARY_EIGHT(orderedMulLanes, "mulpd")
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

// Clears the upper halves of the wide registers, after which scalar code in
// the legacy SSE encoding (the inline forms of double_selections.h) no longer
// waits on them; a width-generic kernel calls it once inlined into the
// function of its width.
__attribute__((target("avx"))) inline void clearUpperHalves()
{
    __builtin_ia32_vzeroupper();
}

// For each set of kept lanes of four (bit j for lane j), the 32-bit lane
// indices that move the kept doubles to the front in their order.
struct FourLaneCompress {
    alignas(32) int32_t index[16][8];
    constexpr FourLaneCompress() : index()
    {
        for (int keptLanes = 0; keptLanes < 16; ++keptLanes) {
            int place = 0;
            for (int lane = 0; lane < 4; ++lane) {
                if (keptLanes & (1 << lane)) {
                    index[keptLanes][2 * place] = 2 * lane;
                    index[keptLanes][2 * place + 1] = 2 * lane + 1;
                    ++place;
                }
            }
        }
    }
};
constexpr FourLaneCompress fourLaneCompress{};

// The lanes of value set in kept moved to the front, stored whole to
// target. A lane form as the lane instructions above: GCC checks the
// instruction once it is inlined into the function of its width, clang in
// a function of that target of its own.
#if defined(__clang__)
__attribute__((target("avx2"))) inline
#else
__attribute__((always_inline)) inline
#endif
void compressFour(double *target, const Lanes<4>::Vector &value, int keptLanes)
{
    Lanes<4>::Vector order;  // eight 32-bit indices
    __builtin_memcpy(&order, fourLaneCompress.index[keptLanes], sizeof order);
    Lanes<4>::Vector moved;
    __asm__("vpermps %1, %2, %0" : "=x"(moved) : "x"(value), "x"(order));
    __builtin_memcpy(target, &moved, sizeof moved);
}

// The lane masks of each width behind one set of operations. For two and
// four lanes a mask is a vector of all-ones or all-zero lanes, what a
// comparison gives; for eight it is a mask register, since GCC takes a
// 512-bit comparison apart lane by lane when its result is kept as a
// vector. Masks combine with &, | and ~ (for eight, as bits of an int,
// converted back to eight bits). Every one is inlined into the function of
// its width, so the masks they return never cross a call.
template <int W>
struct LaneMasks {
    typedef typename Lanes<W>::Vector Vector;
    typedef typename Lanes<W>::Mask Mask;
    __attribute__((always_inline)) static Mask greater(const Vector &a, const Vector &b) { return a > b; }
    __attribute__((always_inline)) static Mask atLeast(const Vector &a, const Vector &b) { return a >= b; }
    __attribute__((always_inline)) static Mask negative(const Vector &a) { return a < Vector{}; }
    __attribute__((always_inline)) static Mask unordered(const Vector &a) { return a != a; }
    __attribute__((always_inline)) static bool any(const Mask &mask) { return laneSigns(mask) != 0; }
    __attribute__((always_inline)) static bool all(const Mask &mask) { return laneSigns(mask) == (1 << W) - 1; }
    // result = mask ? a : b in each lane. With two lanes, as bit operations:
    // a conditional on a mask that is not itself a comparison needs a
    // 64-bit integer comparison, which SSE2 lacks, and GCC then takes the
    // lanes apart; wider, the conditional is one blend.
    static void select(Vector &result, const Mask &mask, const Vector &a, const Vector &b)
    {
        if constexpr (W == 2)
            result = (Vector)(((Mask)a & mask) | ((Mask)b & ~mask));
        else
            result = mask ? a : b;
    }
    // Flips value's sign bit where mask is set.
    static void flipSign(Vector &value, const Mask &mask)
    {
        value = (Vector)((Mask)value ^ (mask & (Mask{} + (-0x7fffffffffffffffLL - 1))));
    }
    // Keeps value where mask is set and clears all its bits elsewhere.
    static void keepOnly(Vector &value, const Mask &mask) { value = (Vector)((Mask)value & mask); }
    // Writes the lanes where mask is set to target[0 ..], in lane order, and
    // returns how many; it may write up to W places. Two lanes are placed
    // one at a time without branches; four are moved to the front by one
    // permutation (compressFour).
    __attribute__((always_inline)) static int compressStore(double *target, const Vector &value, const Mask &mask)
    {
        const int keptLanes = laneSigns(mask);
        if constexpr (W == 2) {
            target[0] = value[0];
            target[keptLanes & 1] = value[1];
            return (keptLanes & 1) + (keptLanes >> 1);
        } else {
            compressFour(target, value, keptLanes);
            return __builtin_popcount(static_cast<unsigned>(keptLanes));
        }
    }
};

// The mask-register forms as inline instructions, as the lane instructions
// above: GCC checks their registers once they are inlined
// into the AVX-512 function, clang in a function of that target of their
// own.
#if defined(__clang__)
#define CONETOOLS_MASKED __attribute__((target("avx512f,avx512vl"))) static inline
#else
#define CONETOOLS_MASKED __attribute__((always_inline)) static inline
#endif
template <>
struct LaneMasks<8> {
    typedef Lanes<8>::Vector Vector;
    typedef unsigned char Mask;
    // a > b (ordered), a >= b (ordered), a < 0 (ordered), a unordered.
    CONETOOLS_MASKED Mask greater(const Vector &a, const Vector &b)
    {
        Mask mask;
        __asm__("vcmppd $0x1e, %2, %1, %0" : "=k"(mask) : "v"(a), "v"(b));
        return mask;
    }
    CONETOOLS_MASKED Mask atLeast(const Vector &a, const Vector &b)
    {
        Mask mask;
        __asm__("vcmppd $0x1d, %2, %1, %0" : "=k"(mask) : "v"(a), "v"(b));
        return mask;
    }
    CONETOOLS_MASKED Mask negative(const Vector &a)
    {
        Mask mask;
        __asm__("vcmppd $0x11, %2, %1, %0" : "=k"(mask) : "v"(a), "v"(Vector{}));
        return mask;
    }
    CONETOOLS_MASKED Mask unordered(const Vector &a)
    {
        Mask mask;
        __asm__("vcmppd $0x03, %1, %1, %0" : "=k"(mask) : "v"(a));
        return mask;
    }
    static bool any(Mask mask) { return mask != 0; }
    static bool all(Mask mask) { return mask == 0xff; }
    CONETOOLS_MASKED void select(Vector &result, Mask mask, const Vector &a, const Vector &b)
    {
        result = b;
        __asm__("vmovapd %1, %0%{%2%}" : "+v"(result) : "v"(a), "Yk"(mask));
    }
    CONETOOLS_MASKED void flipSign(Vector &value, Mask mask)
    {
        typedef Lanes<8>::Mask Bits;
        __asm__("vpxorq %1, %0, %0%{%2%}" : "+v"(value) : "v"(Bits{} + (-0x7fffffffffffffffLL - 1)), "Yk"(mask));
    }
    CONETOOLS_MASKED void keepOnly(Vector &value, Mask mask)
    {
        __asm__("vmovapd %0, %0%{%1%}%{z%}" : "+v"(value) : "Yk"(mask));
    }
    // Packed in a register, then stored whole: the form that stores only the
    // kept lanes is slow on some processors.
    CONETOOLS_MASKED int compressStore(double *target, const Vector &value, Mask mask)
    {
        Vector packed;
        __asm__("vcompresspd %1, %0%{%2%}%{z%}" : "=v"(packed) : "v"(value), "Yk"(mask));
        __builtin_memcpy(target, &packed, sizeof packed);
        return __builtin_popcount(mask);
    }
};
#undef CONETOOLS_MASKED

}  // namespace detail
}  // namespace conetools

#pragma GCC diagnostic pop

#endif

#endif
