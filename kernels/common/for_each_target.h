// Compiles the file CONETOOLS_TARGET_BODY names once per target of this
// build (CONETOOLS_BUILD_TARGETS, targets.h), inside a namespace of the
// target's name (in conetools::detail, unnamed); the includer's dispatch
// (CONETOOLS_ON_TARGET) then picks one per call. Included at file scope.
// The body sees:
//   thisTarget and traits: its target and what the target has (TargetRow);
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
// placed before it. Each file of the body includes what it uses, and
// wraps the rest in #ifndef CONETOOLS_TARGET_INCLUDES_ONLY. This file has
// no guard: each rule includes it once, with its own body.
#ifndef CONETOOLS_TARGET_BODY
#error "CONETOOLS_TARGET_BODY names the file to compile per target"
#endif

#include "targets.h"

// First the headers the body's files include, here, outside every
// namespace; inside the targets' namespaces below their guards then keep
// them out.
#define CONETOOLS_TARGET_INCLUDES_ONLY
#include CONETOOLS_TARGET_BODY
#undef CONETOOLS_TARGET_INCLUDES_ONLY

namespace conetools {
namespace detail {
namespace {

#if defined(CONETOOLS_LANES_X86)

#define CONETOOLS_TARGET_SCALAR __attribute__((aligned(64)))

#define CONETOOLS_TARGET_LANES __attribute__((aligned(64)))
namespace sse2 {
constexpr Target thisTarget = Target::sse2;
constexpr TargetRow traits = rowOf(thisTarget);
#include CONETOOLS_TARGET_BODY
}  // namespace sse2
#undef CONETOOLS_TARGET_LANES

#define CONETOOLS_TARGET_LANES __attribute__((target("avx2"), aligned(64)))
namespace avx2 {
constexpr Target thisTarget = Target::avx2;
constexpr TargetRow traits = rowOf(thisTarget);
#include CONETOOLS_TARGET_BODY
}  // namespace avx2
#undef CONETOOLS_TARGET_LANES

#define CONETOOLS_TARGET_LANES __attribute__((target("avx512f,avx512vl"), aligned(64)))
namespace avx512 {
constexpr Target thisTarget = Target::avx512;
constexpr TargetRow traits = rowOf(thisTarget);
#include CONETOOLS_TARGET_BODY
}  // namespace avx512
#undef CONETOOLS_TARGET_LANES

#undef CONETOOLS_TARGET_SCALAR

#elif defined(CONETOOLS_LANES_ARM64)

// NEON is part of every AArch64 processor: no attributes beyond the
// alignment.
#define CONETOOLS_TARGET_SCALAR __attribute__((aligned(64)))
#define CONETOOLS_TARGET_LANES __attribute__((aligned(64)))
namespace neon {
constexpr Target thisTarget = Target::neon;
constexpr TargetRow traits = rowOf(thisTarget);
#include CONETOOLS_TARGET_BODY
}  // namespace neon
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR

#else

#define CONETOOLS_TARGET_SCALAR
#define CONETOOLS_TARGET_LANES
namespace scalar {
constexpr Target thisTarget = Target::scalar;
constexpr TargetRow traits = rowOf(thisTarget);
#include CONETOOLS_TARGET_BODY
}  // namespace scalar
#undef CONETOOLS_TARGET_LANES
#undef CONETOOLS_TARGET_SCALAR

#endif

}  // namespace
}  // namespace detail
}  // namespace conetools

#undef CONETOOLS_TARGET_BODY
