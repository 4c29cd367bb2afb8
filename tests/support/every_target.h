// Runs a kernel call on every target this build and processor have and
// checks each result against a reference bit for bit.
#ifndef TESTS_SUPPORT_EVERY_TARGET_H
#define TESTS_SUPPORT_EVERY_TARGET_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../kernels/common/bits.h"
#include "../../kernels/common/targets.h"

// The targets the processor has, by their names, read independently of the
// kernels' own detector (supported()), through the compiler's reading of
// the processor: a detector that missed a target would otherwise leave it
// untested with every test still passing.
// On 64-bit ARM every processor has NEON, so a build there has the "neon"
// target whatever it runs on; a build without lanes has "scalar" alone.
inline std::vector<std::string> targetsTheProcessorHas()
{
#if defined(CONETOOLS_LANES_X86)
    std::vector<std::string> names = {"sse2"};
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        names.push_back("avx2");
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        names.push_back("avx512");
    return names;
#elif defined(CONETOOLS_LANES_ARM64)
    return {"neon"};
#else
    return {"scalar"};
#endif
}

// run(set, y) writes the call's result on target set into y
// (reference.size() doubles, filled beforehand with 7.0). Returns the names
// of the targets that ran, for the caller to hold against
// targetsTheProcessorHas().
template <typename Run>
std::vector<std::string> expectEveryTargetGives(const std::vector<double> &reference, Run run, const std::string &what)
{
    std::vector<std::string> ran;
    for (const conetools::detail::Target target : conetools::detail::buildTargets) {
        if (!conetools::detail::supported(target))
            continue;
        const char *name = conetools::detail::nameOf(target);
        std::vector<double> y(reference.size(), 7.0);
        run(target, y.data());
        ran.push_back(name);
        for (size_t i = 0; i < y.size(); ++i) {
            if (conetools::detail::bitsOf(y[i]) != conetools::detail::bitsOf(reference[i])) {
                ADD_FAILURE() << "y[" << i << "] differs on " << name << ", " << what;
                break;
            }
        }
    }
    return ran;
}

#endif
