// Selections on doubles written so that compilers emit no branch: the
// members of a group compare at random against a level, and a mispredicted
// branch per member costs more than the whole arithmetic of the rule.
// Each gives exactly the value the plain conditional would.
#ifndef CONETOOLS_DOUBLE_SELECTIONS_H
#define CONETOOLS_DOUBLE_SELECTIONS_H

#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)
#include <emmintrin.h>
#endif

#include "bits.h"
#include "scalar_instructions.h"

namespace conetools {
namespace detail {

#if defined(__SSE2__) && !defined(CONETOOLS_PORTABLE)

// On x86 the comparisons give all-ones masks in the floating-point
// registers, and the selections stay there.

inline __m128d maskedBlend(__m128d mask, double whenTrue, double whenFalse)
{
    return _mm_or_pd(_mm_and_pd(mask, _mm_set_sd(whenTrue)), _mm_andnot_pd(mask, _mm_set_sd(whenFalse)));
}

// a >= b ? whenTrue : whenFalse, bit for bit.
inline double selectIfAtLeast(double a, double b, double whenTrue, double whenFalse)
{
    return _mm_cvtsd_f64(maskedBlend(_mm_cmpge_sd(_mm_set_sd(a), _mm_set_sd(b)), whenTrue, whenFalse));
}

// a <= b ? a : +0.0: the comparison's mask applied to a.
inline double keepIfAtMost(double a, double b)
{
    double kept = a;
    __asm__("cmplesd %2, %0\n\tandpd %1, %0" : "+&x"(kept) : "x"(a), "x"(b));
    return kept;
}

// value < 0 ? -level : level.
inline double signedLike(double value, double level)
{
    const __m128d negative = _mm_cmplt_sd(_mm_set_sd(value), _mm_setzero_pd());
    return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(level), _mm_and_pd(negative, _mm_set_sd(-0.0))));
}

// a > b ? a : b and a < b ? a : b, each one instruction with exactly these
// semantics. Spelled out, since compilers turn a pair of these conditionals
// back into a branch, and their intrinsics cost extra moves that clear the
// unused half of the register.
CONETOOLS_SCALAR_INSTRUCTION(larger, "maxsd %1, %0")
CONETOOLS_SCALAR_INSTRUCTION(smaller, "minsd %1, %0")

// The same two, VEX-encoded, for code inlined into functions that use the
// wide registers: there a legacy SSE instruction waits on their upper
// halves (bench/RESULTS.md has the cost). Only for code that runs where AVX
// is.
CONETOOLS_SCALAR_INSTRUCTION(largerVex, "vmaxsd %1, %0, %0")
CONETOOLS_SCALAR_INSTRUCTION(smallerVex, "vminsd %1, %0, %0")

#else

inline double selectIfAtLeast(double a, double b, double whenTrue, double whenFalse)
{
    const uint64_t mask = 0 - static_cast<uint64_t>(a >= b);
    return doubleOf((bitsOf(whenTrue) & mask) | (bitsOf(whenFalse) & ~mask));
}

inline double keepIfAtMost(double a, double b)
{
    return a <= b ? a : 0.0;
}

inline double signedLike(double value, double level)
{
    return doubleOf(bitsOf(level) ^ (static_cast<uint64_t>(value < 0) << 63));
}

inline double larger(double a, double b)
{
    return a > b ? a : b;
}

inline double smaller(double a, double b)
{
    return a < b ? a : b;
}

inline double largerVex(double a, double b)
{
    return larger(a, b);
}

inline double smallerVex(double a, double b)
{
    return smaller(a, b);
}

#endif

}  // namespace detail
}  // namespace conetools

#endif
