// Runs a kernel call on every instruction-set target this processor has and
// checks each result against a reference bit for bit.
#ifndef TESTS_SUPPORT_EVERY_PATH_H
#define TESTS_SUPPORT_EVERY_PATH_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../kernels/common/bits.h"
#include "../../kernels/common/instruction_sets.h"

// The targets the processor has, by their names, read independently of the
// kernels' own detector (supported()), through the compiler's reading of
// the processor: a detector that missed a target would otherwise leave it
// untested with every test still passing.
inline std::vector<std::string> targetsTheProcessorHas()
{
    std::vector<std::string> names = {"sse2"};
#if CONETOOLS_LANES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        names.push_back("avx2");
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl"))
        names.push_back("avx512");
#endif
    return names;
}

// run(set, y) writes the call's result on target set into y
// (reference.size() doubles, filled beforehand with 7.0). Returns the names
// of the targets that ran, for the caller to hold against
// targetsTheProcessorHas().
template <typename Run>
std::vector<std::string> expectEveryPathGives(const std::vector<double> &reference, Run run, const std::string &what)
{
    std::vector<std::string> ran;
    for (const conetools::detail::InstructionSetTarget &target : conetools::detail::instructionSetTargets) {
        if (!conetools::detail::supported(target.set))
            continue;
        std::vector<double> y(reference.size(), 7.0);
        run(target.set, y.data());
        ran.push_back(target.name);
        for (size_t i = 0; i < y.size(); ++i) {
            if (conetools::detail::bitsOf(y[i]) != conetools::detail::bitsOf(reference[i])) {
                ADD_FAILURE() << "y[" << i << "] differs on " << target.name << ", " << what;
                break;
            }
        }
    }
    return ran;
}

#endif
