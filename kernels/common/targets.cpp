#include "targets.h"

#if defined(CONETOOLS_LANES_X86)
#include <cpuid.h>
#include <stdint.h>
#endif

namespace conetools {
namespace detail {

namespace {

#if defined(CONETOOLS_LANES_X86)

struct Features {
    bool avx2 = false;
    bool avx512 = false;
};

// What the processor has and the operating system saves across thread
// switches (XCR0), read with cpuid and xgetbv: no compiler run-time library
// is needed, which the macOS bundles could not link.
Features processorFeatures()
{
    Features features;
    unsigned a, b, c, d;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return features;
    const bool osSavesState = (c & (1u << 27)) != 0;
    const bool avx = (c & (1u << 28)) != 0;
    if (!osSavesState || !avx)
        return features;
    uint32_t low, high;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    const uint64_t saved = (static_cast<uint64_t>(high) << 32) | low;
    const bool wideRegisters = (saved & 0x6) == 0x6;  // SSE and AVX state
#if defined(__APPLE__)
    // macOS starts saving a thread's AVX-512 state at its first AVX-512
    // instruction, so XCR0 need not show it beforehand.
    const bool widestRegisters = wideRegisters;
#else
    const bool widestRegisters = wideRegisters && (saved & 0xe0) == 0xe0;  // opmasks and 512-bit state
#endif
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return features;
    features.avx2 = wideRegisters && (b & (1u << 5)) != 0;
    features.avx512 = widestRegisters && (b & (1u << 16)) != 0 && (b & (1u << 31)) != 0;  // F and VL
    return features;
}

// processorFeatures() as bits (1: AVX2, 2: AVX-512), -1 until the first
// call reads them, once: cpuid is slow, above all in a virtual machine.
// Read and written atomically: threads that make their first calls at once
// each work out the same answer and store it, with no lock and no guard
// (which would need the C++ run-time library).
int features = -1;

int knownFeatures()
{
    int known = __atomic_load_n(&features, __ATOMIC_RELAXED);
    if (known < 0) {
        const Features here = processorFeatures();
        known = (here.avx2 ? 1 : 0) | (here.avx512 ? 2 : 0);
        __atomic_store_n(&features, known, __ATOMIC_RELAXED);
    }
    return known;
}

#endif

}  // namespace

bool supported(Target target)
{
    switch (target) {
#if defined(CONETOOLS_LANES_X86)
    case Target::sse2: return true;
    case Target::avx2: return (knownFeatures() & 1) != 0;
    case Target::avx512: return (knownFeatures() & 2) != 0;
#elif defined(CONETOOLS_LANES_ARM64)
    // AArch64 always has NEON.
    case Target::neon: return true;
#else
    case Target::scalar: return true;
#endif
    default: return false;
    }
}

Target widestTarget()
{
    Target widest = buildTargets[0];
    for (Target target : buildTargets) {
        if (supported(target))
            widest = target;
    }
    return widest;
}

}  // namespace detail
}  // namespace conetools
