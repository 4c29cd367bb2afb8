// Runs a kernel call on every instruction-set path this processor has and
// checks each result against a reference bit for bit.
#ifndef TESTS_SUPPORT_EVERY_PATH_H
#define TESTS_SUPPORT_EVERY_PATH_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../kernels/common/bits.h"
#include "../../kernels/common/instruction_sets.h"

// How many paths this processor (and build) has.
inline int supportedPathCount()
{
    using conetools::detail::InstructionSet;
    int count = 0;
    for (InstructionSet set : {InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512})
        count += conetools::detail::supported(set) ? 1 : 0;
    return count;
}

// run(set, y) writes the call's result on path set into y (reference.size()
// doubles, filled beforehand with 7.0). Returns how many paths ran.
template <typename Run>
int expectEveryPathGives(const std::vector<double> &reference, Run run, const std::string &what)
{
    using conetools::detail::InstructionSet;
    int ran = 0;
    for (InstructionSet set : {InstructionSet::sse2, InstructionSet::avx2, InstructionSet::avx512}) {
        if (!conetools::detail::supported(set))
            continue;
        std::vector<double> y(reference.size(), 7.0);
        run(set, y.data());
        ++ran;
        for (size_t i = 0; i < y.size(); ++i) {
            if (conetools::detail::bitsOf(y[i]) != conetools::detail::bitsOf(reference[i])) {
                ADD_FAILURE() << "y[" << i << "] differs on instruction set " << static_cast<int>(set) << ", " << what;
                break;
            }
        }
    }
    return ran;
}

#endif
