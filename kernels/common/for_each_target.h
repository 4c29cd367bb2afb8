// Compiles the file CONETOOLS_TARGET_BODY names once per instruction-set
// target of instructionSetTargets (instruction_sets.h), inside a namespace
// of the target's name; the includer's switch then picks one per call.
// Builds without lanes compile it once, in namespace inOrder, as the scalar
// code (set is sse2 there). The body sees:
//   set: its target;
//   CONETOOLS_TARGET_LANES: the attributes of a function that uses the
//     target's registers, which compile it with the target's instructions;
//   CONETOOLS_TARGET_SCALAR: those of the rest, which stays SSE2 code on
//     every x86 target: the kernels' spelled-out scalar instructions
//     (double_selections.h, ordered_ops.h) are legacy SSE, which waits on
//     the wide registers' upper halves inside code the compiler has
//     widened (bench/RESULTS.md), so the functions that use the wide
//     registers clear those halves before they return.
// Both start a function on a cache line, so that the alignment of its
// loops, and with it their speed, does not shift with the size of the code
// placed before it. The includer includes every header the body uses
// before this file; the body includes nothing and has no guard. This file
// has no guard either: each rule includes it once, with its own body.
#ifndef CONETOOLS_TARGET_BODY
#error "CONETOOLS_TARGET_BODY names the file to compile per target"
#endif

#if CONETOOLS_LANES

#define CONETOOLS_TARGET_SCALAR __attribute__((aligned(64)))

#define CONETOOLS_TARGET_LANES __attribute__((aligned(64)))
namespace sse2 {
constexpr InstructionSet set = InstructionSet::sse2;
#include CONETOOLS_TARGET_BODY
}  // namespace sse2
#undef CONETOOLS_TARGET_LANES

#define CONETOOLS_TARGET_LANES __attribute__((target("avx2"), aligned(64)))
namespace avx2 {
constexpr InstructionSet set = InstructionSet::avx2;
#include CONETOOLS_TARGET_BODY
}  // namespace avx2
#undef CONETOOLS_TARGET_LANES

#define CONETOOLS_TARGET_LANES __attribute__((target("avx512f,avx512vl"), aligned(64)))
namespace avx512 {
constexpr InstructionSet set = InstructionSet::avx512;
#include CONETOOLS_TARGET_BODY
}  // namespace avx512
#undef CONETOOLS_TARGET_LANES

#undef CONETOOLS_TARGET_SCALAR

#else

#define CONETOOLS_TARGET_SCALAR
#define CONETOOLS_TARGET_LANES
namespace inOrder {
constexpr InstructionSet set = InstructionSet::sse2;
#include CONETOOLS_TARGET_BODY
}  // namespace inOrder
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR

#endif

#undef CONETOOLS_TARGET_BODY
