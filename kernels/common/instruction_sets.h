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
