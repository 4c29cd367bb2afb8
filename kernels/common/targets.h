// The targets the kernels are compiled for, each with what the rules' bodies
// need to know of it, and the choice of one, once per call, from what the
// processor supports. Every target gives the same bits: the lanes compute
// the same IEEE operations in the same order as the scalar code, one group
// per lane. x86-64 builds have SSE2, AVX2 and AVX-512; 64-bit ARM builds
// have NEON; every other build (32-bit x86 and ARM, POWER, z) has the
// scalar code alone.
//
// To add a target: its value in Target and its row in targetRows; its name
// in CONETOOLS_BUILD_TARGETS for its architecture; its detection in
// supported() (targets.cpp); its namespace, with the attributes that compile
// its instructions, in for_each_target.h; any lane primitive of its width
// that its architecture's file (lanes_x86.h, lanes_arm64.h) lacks; and the
// tests' own reading of the processor (tests/support/every_target.h). No
// rule's dispatch changes.
#ifndef CONETOOLS_TARGETS_H
#define CONETOOLS_TARGETS_H

#include <stdint.h>

// The lanes use GCC's vector extensions (which clang shares) and, on each
// architecture, its own instructions for the operations whose exact form
// matters (lane_primitives.h).
#if defined(__GNUC__) && !defined(CONETOOLS_PORTABLE) && defined(__x86_64__)
#define CONETOOLS_LANES 1
#define CONETOOLS_LANES_X86 1
#elif defined(__GNUC__) && !defined(CONETOOLS_PORTABLE) && defined(__aarch64__) && defined(__AARCH64EL__)
#define CONETOOLS_LANES 1
#define CONETOOLS_LANES_ARM64 1
#else
#define CONETOOLS_LANES 0
#endif

// The targets this build has, narrowest first, as X(name, argument): the
// rules' bodies are compiled once per target, in a namespace of its name
// (for_each_target.h), and CONETOOLS_ON_TARGET calls into the one chosen.
// The first runs wherever the build does.
#if defined(CONETOOLS_LANES_X86)
#define CONETOOLS_BUILD_TARGETS(X, argument) X(sse2, argument) X(avx2, argument) X(avx512, argument)
#define CONETOOLS_FIRST_TARGET sse2
#elif defined(CONETOOLS_LANES_ARM64)
#define CONETOOLS_BUILD_TARGETS(X, argument) X(neon, argument)
#define CONETOOLS_FIRST_TARGET neon
#else
#define CONETOOLS_BUILD_TARGETS(X, argument) X(scalar, argument)
#define CONETOOLS_FIRST_TARGET scalar
#endif

// The dispatch of every rule: returns call (a function of the bodies, with
// its arguments) from the namespace of target, which the processor must
// support; a target this build lacks takes its first.
#define CONETOOLS_TARGET_CASE(name, call) \
    case Target::name: return name::call;
#define CONETOOLS_ON_TARGET(target, call)                          \
    switch (target) {                                              \
        CONETOOLS_BUILD_TARGETS(CONETOOLS_TARGET_CASE, call)       \
    default: return CONETOOLS_FIRST_TARGET::call;                  \
    }

namespace conetools {
namespace detail {

enum class Target { scalar, sse2, avx2, avx512, neon };

enum class Architecture { any, x86, arm64 };

// How a target's scalar code encodes the instructions whose form is
// spelled out (ordered_ops.h, double_selections.h): the build's own form
// (legacy SSE on x86, C++ elsewhere), or VEX, which does not wait on the
// wide registers' upper halves where the lanes used them.
enum class ScalarEncoding { plain, vex };

// What the bodies read of a target: nothing in them compares a lane count
// or a target's name to decide what a target can do.
struct TargetRow {
    Target target;
    const char *name;           // how tests, failures and benchmarks name it
    Architecture architecture;  // the builds that have it
    int lanes;                  // doubles in one of its registers; 0: the scalar code
    // boxclamp's blocks of equal groups: their lanes, and their largest
    // groups (with four lanes or more, groups of 17 to 32 members go side by
    // side too; with two, such blocks lose to one group at a time).
    int maxNormBlockLanes;
    int32_t maxNormBlockGroupLimit;
    // The lanes of a large group's pass over its members in boxclamp; 0:
    // the scalar pass, as two lanes gain nothing over its four running
    // maxima.
    int maxNormGatherLanes;
    bool hasBitonicNetwork;   // boxclamp's networks for 33 to 128 candidates (sorting_networks.h)
    int euclideanBlockLanes;  // ballshrink's blocks: AVX-512 takes four, faster than eight there
    ScalarEncoding scalarEncoding;  // the form of its spelled-out scalar instructions
    bool clearsUpperHalves;  // its functions clear the wide registers' upper halves before legacy SSE code
    const char *needs;       // what the processor (and the build) must have
};

// Every target's row, on every build, in the enumeration's order.
constexpr TargetRow targetRows[] = {
    {Target::scalar, "scalar", Architecture::any, 0, 0, 0, 0, false, 0, ScalarEncoding::plain, false,
     "nothing: the builds without lanes (32-bit x86 and ARM, POWER, z) run it"},
    {Target::sse2, "sse2", Architecture::x86, 2, 2, 16, 0, false, 2, ScalarEncoding::plain, false,
     "an x86-64 build, where SSE2 always is"},
    {Target::avx2, "avx2", Architecture::x86, 4, 4, 32, 4, false, 4, ScalarEncoding::vex, true,
     "an x86-64 build and AVX2, with the 256-bit registers saved by the system"},
    {Target::avx512, "avx512", Architecture::x86, 8, 8, 32, 8, true, 4, ScalarEncoding::vex, true,
     "an x86-64 build and AVX-512 F and VL, with the 512-bit and mask registers saved by the system"},
    {Target::neon, "neon", Architecture::arm64, 2, 2, 16, 0, false, 2, ScalarEncoding::plain, false,
     "a 64-bit ARM build, where NEON always is"},
};

constexpr bool rowsFollowTheEnumeration()
{
    int place = 0;
    for (const TargetRow &row : targetRows) {
        if (static_cast<int>(row.target) != place++)
            return false;
    }
    return true;
}
static_assert(rowsFollowTheEnumeration(), "targetRows lists the targets in the order of Target");

constexpr const TargetRow &rowOf(Target target)
{
    return targetRows[static_cast<int>(target)];
}

constexpr const char *nameOf(Target target)
{
    return rowOf(target).name;
}

// The targets of this build, narrowest first; the first runs everywhere
// the build does.
#define CONETOOLS_TARGET_ENTRY(name, unused) Target::name,
constexpr Target buildTargets[] = {CONETOOLS_BUILD_TARGETS(CONETOOLS_TARGET_ENTRY, )};
#undef CONETOOLS_TARGET_ENTRY

// Whether this processor (and build) can run the target.
bool supported(Target target);

// The widest target this processor (and build) supports. A call decides its
// target once, here, and hands it down to every step that has a wide form;
// tests and benchmarks name a target instead, through the kernels' ...On
// functions.
Target widestTarget();

}  // namespace detail
}  // namespace conetools

#endif
