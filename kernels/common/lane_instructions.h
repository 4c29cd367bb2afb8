// The lane instructions whose exact form matters, written out once per
// width: sums and products in their written operand order (ordered_ops.h,
// in vector form), the larger and smaller of two lanes, square roots, the
// lanes' sign bits, and the clearing of the wide registers' upper halves.
#ifndef CONETOOLS_LANE_INSTRUCTIONS_H
#define CONETOOLS_LANE_INSTRUCTIONS_H

#include "lane_vectors.h"

#if CONETOOLS_LANES

namespace conetools {
namespace detail {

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

// Clears the upper halves of the wide registers, after which scalar code in
// the legacy SSE encoding (the inline forms of double_selections.h) no longer
// waits on them; a width-generic kernel calls it once inlined into the
// function of its width.
__attribute__((target("avx"))) inline void clearUpperHalves()
{
    __builtin_ia32_vzeroupper();
}

}  // namespace detail
}  // namespace conetools

#endif

#endif
