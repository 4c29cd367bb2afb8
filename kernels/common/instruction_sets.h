// Which vector instructions the kernels use, chosen once from what the
// processor supports. Every path gives the same bits: the lanes compute the
// same IEEE operations in the same order as the scalar code, one group per
// lane. Only x86-64 builds have paths beyond SSE2; the 32-bit builds and
// other processors run the scalar code.
#ifndef CONETOOLS_INSTRUCTION_SETS_H
#define CONETOOLS_INSTRUCTION_SETS_H

// The lanes use GCC's vector extensions (which clang shares) and x86 inline
// instructions.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(CONETOOLS_PORTABLE)
#define CONETOOLS_LANES 1
#else
#define CONETOOLS_LANES 0
#endif

namespace conetools {
namespace detail {

enum class InstructionSet { sse2 = 0, avx2 = 1, avx512 = 2 };

// The instruction-set targets of both rules, narrowest first: a call takes
// the widest one the processor has; tests run each one it has and name it
// by its name.
// for_each_target.h compiles the kernels' per-target code for each, with
// the instructions it names.
struct InstructionSetTarget {
    InstructionSet set;
    const char *name;   // how tests, failures and benchmarks name it
    int lanes;          // doubles in one of its registers
    const char *needs;  // what the processor (and the build) must have
};
constexpr InstructionSetTarget instructionSetTargets[] = {
    {InstructionSet::sse2, "sse2", 2, "nothing: SSE2 on x86-64, the scalar code on every other build"},
    {InstructionSet::avx2, "avx2", 4, "an x86-64 build and AVX2, with the 256-bit registers saved by the system"},
    {InstructionSet::avx512, "avx512", 8,
     "an x86-64 build and AVX-512 F and VL, with the 512-bit and mask registers saved by the system"},
};

// The list is in the enumeration's order, so that a target's place is its
// value.
constexpr bool listedInOrder()
{
    int place = 0;
    for (const InstructionSetTarget &target : instructionSetTargets) {
        if (static_cast<int>(target.set) != place++)
            return false;
    }
    return true;
}
static_assert(listedInOrder(), "instructionSetTargets lists the targets in the order of InstructionSet");

// The name a target goes by.
constexpr const char *nameOf(InstructionSet set)
{
    return instructionSetTargets[static_cast<int>(set)].name;
}

// The doubles in one of a target's registers.
constexpr int lanesOf(InstructionSet set)
{
    return instructionSetTargets[static_cast<int>(set)].lanes;
}

// Whether this processor (and build) can run the path.
bool supported(InstructionSet set);

// The widest path this processor (and build) supports. A call decides its
// path once, here, and hands it down to every step that has a wide form;
// tests and benchmarks name a path instead, through the kernels' ...On
// functions.
InstructionSet widestInstructionSet();

}  // namespace detail
}  // namespace conetools

#endif
