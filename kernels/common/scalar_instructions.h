// One scalar SSE2 or AVX instruction on doubles, a = a op b, spelled out:
// compilers would swap the operands of some (and so the NaN kept when both
// are NaN), turn others back into a branch, or add moves around their
// intrinsics. Its first source and destination is a.
#ifndef CONETOOLS_SCALAR_INSTRUCTIONS_H
#define CONETOOLS_SCALAR_INSTRUCTIONS_H

#define CONETOOLS_SCALAR_INSTRUCTION(name, instruction) \
    inline double name(double a, double b)              \
    {                                                   \
        __asm__(instruction : "+x"(a) : "x"(b));        \
        return a;                                       \
    }

#endif
