// The max-norm rule's scratch for tests and benchmarks, sized exactly as the
// entry sizes it, so that the sanitizers see any access past it.
#ifndef TESTS_SUPPORT_MAX_NORM_WORK_H
#define TESTS_SUPPORT_MAX_NORM_WORK_H

#include <vector>

#include "conetools/max_norm_rule.h"

struct MaxNormWork {
    std::vector<double> memberValues;
    std::vector<double> magnitudes;

    explicit MaxNormWork(int32_t largestGroup)
    {
        const conetools::MaxNormScratchSize size = conetools::maxNormScratchSize(largestGroup);
        memberValues.resize(size.memberValues);
        magnitudes.resize(size.magnitudes);
    }
    explicit MaxNormWork(const conetools::GroupLayout &layout) : MaxNormWork(conetools::largestGroup(layout)) {}

    conetools::MaxNormScratch scratch() { return conetools::MaxNormScratch{memberValues.data(), magnitudes.data()}; }
};

#endif
