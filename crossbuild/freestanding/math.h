/* The maths the kernels use, for the macOS bundles, which compile without
   any C library's headers: each is a compiler builtin that becomes one
   instruction (sqrt with -fno-math-errno), so nothing is imported. */
#ifndef CONETOOLS_FREESTANDING_MATH_H
#define CONETOOLS_FREESTANDING_MATH_H

#define HUGE_VAL (__builtin_huge_val())
#define NAN (__builtin_nan(""))

static inline double fabs(double value)
{
    return __builtin_fabs(value);
}

static inline double sqrt(double value)
{
    return __builtin_sqrt(value);
}

#endif
