/*
 * Picks the widest instruction set the processor supports on first use and keeps it in one
 * variable, which a forced choice overwrites.
 */
#include "instruction_sets.h"

namespace conetools {
namespace detail {

namespace {

// -1 until the first call decides; an int, so that it needs no guard.
int chosen = -1;

}  // namespace

bool supported(InstructionSet set)
{
#if CONETOOLS_LANES
    __builtin_cpu_init();
    switch (set) {
    case InstructionSet::sse2: return true;
    case InstructionSet::avx2: return __builtin_cpu_supports("avx2");
    // Both features are required: a processor with avx512f but no avx512vl falls back to AVX2.
    case InstructionSet::avx512: return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    }
    return false;
#else
    return set == InstructionSet::sse2;
#endif
}

InstructionSet activeInstructionSet()
{
    if (chosen < 0)
        chosen = static_cast<int>(supported(InstructionSet::avx512) ? InstructionSet::avx512
                                  : supported(InstructionSet::avx2) ? InstructionSet::avx2
                                                                    : InstructionSet::sse2);
    return static_cast<InstructionSet>(chosen);
}

void useInstructionSet(InstructionSet set)
{
    // An unsupported set is silently ignored: the earlier choice stays, or, while still -1, the
    // next activeInstructionSet call detects one.
    if (supported(set))
        chosen = static_cast<int>(set);
}

}  // namespace detail
}  // namespace conetools
