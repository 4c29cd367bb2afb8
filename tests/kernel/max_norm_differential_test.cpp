// The fast search (candidates above a level estimate, popped from a heap)
// against the documented sort on generated groups, on every instruction-set
// path: every y must match bit for bit. A group with a NaN member takes the
// sort on both sides. Seeded, so a failure reproduces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "../support/every_path.h"
#include "../support/max_norm_work.h"
#include "conetools/max_norm_rule.h"

namespace {

using namespace conetools;

// One generated call: variables, one group over (possibly repeated) members.
struct GeneratedGroup {
    std::vector<double> x;
    std::vector<int32_t> groupStart;
    std::vector<int32_t> groupMembers;
};

GeneratedGroup generate(std::mt19937_64 &random)
{
    std::uniform_int_distribution<int> sizeChoice(0, 3);
    const int sizes[] = {1, 2, 17, 3000};
    const int32_t n = std::uniform_int_distribution<int32_t>(1, sizes[sizeChoice(random)])(random);
    std::uniform_int_distribution<int> style(0, 7);
    std::normal_distribution<double> normal;
    const int valueStyle = style(random);
    std::vector<double> palette = {0.0, -0.0, 1.0, -1.0, 2.5, 3.0, -3.0, 1e-300, 1e300, HUGE_VAL, -HUGE_VAL};
    std::uniform_real_distribution<double> real(-10.0, 10.0);
    GeneratedGroup group;
    for (int32_t i = 0; i < n; ++i) {
        double value;
        switch (valueStyle) {
        case 0: value = real(random); break;                                  // distinct
        case 1: value = std::round(real(random)); break;                      // many ties
        case 2: value = palette[random() % palette.size()]; break;            // zeros, infinities
        case 3: value = 4.0; break;                                           // all equal
        case 4: value = static_cast<double>(n - i); break;                    // sorted
        case 5: value = normal(random); break;                                // as in the benchmarks
        case 6:  // nearly equal, so the level lies below nearly all; some differ only in their last bits
            value = random() % 2 == 0 ? 1 + 0.001 * normal(random)
                                      : 1 + static_cast<double>(random() % 1000000) * 0x1p-52;
            break;
        default: value = (i % 7 == 0 ? -1 : 1) * std::ldexp(1.0, static_cast<int>(i % 60) - 30); break;
        }
        group.x.push_back(value);
    }
    // Sometimes a NaN, anywhere: the group must be found to hold it, and so
    // take the sort, wherever the pass over its members meets it.
    if (random() % 8 == 0) {
        const uint64_t payload = random() % 2 == 0 ? 0x7ff8000000000123ULL : 0xfff8000000000456ULL;
        std::memcpy(&group.x[static_cast<size_t>(random() % n)], &payload, sizeof payload);
    }
    const int32_t k = std::uniform_int_distribution<int32_t>(1, n + 3)(random);
    group.groupStart = {0, k};
    const bool duplicates = random() % 3 == 0;
    for (int32_t p = 0; p < k; ++p)
        group.groupMembers.push_back(duplicates ? static_cast<int32_t>(random() % n) : p % n);
    // The bound: negative, zero or positive, around the level where the
    // search passes at the first or at the last candidate, or within a few
    // ulps of minus the magnitudes' sum, where the group turns to zero.
    double sum = 0.0;
    for (int32_t member : group.groupMembers)
        sum += std::fabs(group.x[static_cast<size_t>(member)]);
    const double bounds[] = {-5.0, 0.0, 1.0, -1e300, real(random) * n, -0.0, 3.9,
                             -sum, std::nextafter(-sum, 0.0), std::nextafter(-sum, -HUGE_VAL),
                             -sum * (1 + 0x1p-45), -sum * (1 - 0x1p-45)};
    group.x.push_back(bounds[random() % (sizeof bounds / sizeof bounds[0])]);
    return group;
}

TEST(MaxNormDifferential, FastSearchMatchesTheSortBitForBit)
{
    std::mt19937_64 random(20261216);
    for (int trial = 0; trial < 6000; ++trial) {
        const GeneratedGroup group = generate(random);
        GroupLayout layout;
        layout.G = 1;
        layout.n = static_cast<int32_t>(group.x.size()) - 1;
        layout.x = group.x.data();
        layout.groupStart = group.groupStart.data();
        layout.groupMembers = group.groupMembers.data();
        MaxNormWork work(layout);
        std::vector<double> reference(group.x);
        projectMaxNormGroupSorted(layout, 0, reference.data(), work.scratch());
        expectEveryPathGives(
            reference,
            [&](double *y) {
                std::copy(group.x.begin(), group.x.end(), y);
                projectMaxNormGroup(layout, 0, y, work.scratch());
            },
            "trial " + std::to_string(trial) + " (seed 20261216), n = " + std::to_string(layout.n) +
                ", k = " + std::to_string(group.groupMembers.size()));
        if (testing::Test::HasFailure())
            return;
    }
}

}  // namespace
