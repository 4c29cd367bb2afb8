// Addition and multiplication in the written operand order. When both
// operands are NaN, an x86 instruction keeps its first source's NaN (sign
// and payload); compilers treat + and * as commutative and may swap the
// operands, so which NaN survives would depend on the compiler and the
// instruction set. Spelled out, every build and every lane keeps the first
// operand's NaN. Values other than a second NaN are the plain IEEE results.
#ifndef CONETOOLS_ORDERED_OPS_H
#define CONETOOLS_ORDERED_OPS_H

#include "bits.h"
#include "scalar_instructions.h"

namespace conetools {
namespace detail {

#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)

// a = a op b as one instruction, its first source a.
CONETOOLS_SCALAR_INSTRUCTION(orderedAdd, "addsd %1, %0")
CONETOOLS_SCALAR_INSTRUCTION(orderedMul, "mulsd %1, %0")

// The same two, VEX-encoded, for functions that use the AVX registers: there
// a legacy SSE instruction also waits to keep their upper halves. Only for
// code that runs where AVX is. {vex3}: see lanes_x86.h.
CONETOOLS_SCALAR_INSTRUCTION(orderedAddVex, "%{vex3%} vaddsd %1, %0, %0")
CONETOOLS_SCALAR_INSTRUCTION(orderedMulVex, "%{vex3%} vmulsd %1, %0, %0")

#else

// Elsewhere the first operand's NaN is chosen explicitly, quieted as an
// x86 instruction would.
inline double quietFirst(double a)
{
    return doubleOf(bitsOf(a) | 0x0008000000000000u);
}

inline double orderedAdd(double a, double b)
{
    return a != a ? quietFirst(a) : a + b;
}

inline double orderedMul(double a, double b)
{
    return a != a ? quietFirst(a) : a * b;
}

inline double orderedAddVex(double a, double b)
{
    return orderedAdd(a, b);
}

inline double orderedMulVex(double a, double b)
{
    return orderedMul(a, b);
}

#endif

}  // namespace detail
}  // namespace conetools

#endif
