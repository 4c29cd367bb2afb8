// The fast search (candidates above a level estimate, sorted and searched)
// against the documented sort on generated groups, on every
// target: every y must match bit for bit. A group with a NaN member takes the
// sort on both sides. Seeded, so a failure reproduces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <random>
#include <vector>

#include "../../kernels/max_norm/max_norm_on_target.h"
#include "../support/every_target.h"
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

// The magnitudes of the group's members, in non-increasing order.
std::vector<double> sortedMagnitudes(const GeneratedGroup &group)
{
    std::vector<double> sorted;
    for (int32_t member : group.groupMembers)
        sorted.push_back(std::fabs(group.x[static_cast<size_t>(member)]));
    std::sort(sorted.begin(), sorted.end(), [](double a, double b) { return a > b; });
    return sorted;
}

// A bound where the level of prefix l meets the magnitude after it
// (t + s_l = next (l + 2), so c_l = next), moved by steps ulps of that
// sum, which moves c_l by about as many ulps of next (an ulp of t alone
// can be lost in t + s_l).
double boundNearLevel(const std::vector<double> &sorted, size_t l, int steps)
{
    double prefixSum = 0.0;
    for (size_t i = 0; i <= l; ++i)
        prefixSum += sorted[i];
    const double next = l + 1 < sorted.size() ? sorted[l + 1] : 0.0;
    const double level = next * static_cast<double>(l + 2);
    const double larger = std::max(level, prefixSum);
    return level - prefixSum + steps * (std::nextafter(larger, HUGE_VAL) - larger);
}

GeneratedGroup generate(std::mt19937_64 &random)
{
    std::uniform_int_distribution<int> sizeChoice(0, 3);
    const int sizes[] = {1, 2, 17, 3000};
    const int32_t n = std::uniform_int_distribution<int32_t>(1, sizes[sizeChoice(random)])(random);
    std::uniform_int_distribution<int> style(0, 8);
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
        case 7: value = (i % 7 == 0 ? -1 : 1) * std::ldexp(1.0, static_cast<int>(i % 60) - 30); break;
        default:  // as near a converged level: all clipped again, the search reads nearly all
            value = (random() % 2 == 0 ? -1 : 1) * (1 + 0.001 * std::fabs(normal(random)));
            break;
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
    // Repeated members, or the variables in order from a random one: one
    // slice of them where it fits, as solvers lay out their groups.
    const bool duplicates = random() % 3 == 0;
    const int32_t first = static_cast<int32_t>(random() % n);
    for (int32_t p = 0; p < k; ++p)
        group.groupMembers.push_back(duplicates ? static_cast<int32_t>(random() % n) : (first + p) % n);
    // The bound: negative, zero or positive, around the level where the
    // search passes at the first or at the last candidate, within a few
    // ulps of minus the magnitudes' sum, where the group turns to zero, or
    // within an ulp of where a random prefix's level meets the magnitude
    // after it (see boundNearLevel), so that a level passes or fails by a hair wherever it lies
    // among those a search tests together.
    double sum = 0.0;
    for (int32_t member : group.groupMembers)
        sum += std::fabs(group.x[static_cast<size_t>(member)]);
    const std::vector<double> sorted = sortedMagnitudes(group);
    const size_t prefix = static_cast<size_t>(random() % sorted.size());
    const double bounds[] = {-5.0, 0.0, 1.0, -1e300, real(random) * n, -0.0, 3.9,
                             -sum, std::nextafter(-sum, 0.0), std::nextafter(-sum, -HUGE_VAL),
                             -sum * (1 + 0x1p-45), -sum * (1 - 0x1p-45),
                             boundNearLevel(sorted, prefix, -1), boundNearLevel(sorted, prefix, 0),
                             boundNearLevel(sorted, prefix, 1)};
    group.x.push_back(bounds[random() % (sizeof bounds / sizeof bounds[0])]);
    return group;
}

// The fast search and the documented sort on one group, on every target.
void expectFastMatchesSort(const GeneratedGroup &group, const std::string &what)
{
    GroupLayout layout;
    layout.G = 1;
    layout.n = static_cast<int32_t>(group.x.size()) - 1;
    layout.x = group.x.data();
    layout.groupStart = group.groupStart.data();
    layout.groupMembers = group.groupMembers.data();
    MaxNormWork work(layout);
    std::vector<double> reference(group.x);
    projectMaxNormGroupSorted(layout, 0, reference.data(), work.scratch());
    const std::vector<std::string> ran = expectEveryTargetGives(
        reference,
        [&](detail::Target set, double *y) {
            std::copy(group.x.begin(), group.x.end(), y);
            detail::projectMaxNormGroupOn(set, layout, 0, y, work.scratch());
        },
        what + ", n = " + std::to_string(layout.n) + ", k = " + std::to_string(group.groupMembers.size()));
    EXPECT_EQ(ran, targetsTheProcessorHas()) << "the targets that ran, " << what;
}

TEST(MaxNormDifferential, FastSearchMatchesTheSortBitForBit)
{
    std::mt19937_64 random(20261216);
    for (int trial = 0; trial < 6000; ++trial) {
        expectFastMatchesSort(generate(random), "trial " + std::to_string(trial) + " (seed 20261216)");
        if (testing::Test::HasFailure())
            return;
    }
}

// Magnitudes in non-increasing order, which the searches read several
// levels at a time, with the bound put in turn where each prefix's level
// meets the magnitude after it, and an ulp or two to either side: each
// level in turn passes or fails by a hair, at every place among those
// tested together. In layout 3 the first member is out of order and small,
// so the search reads the candidates, which come in order; in the last four
// one member, at each place among four in turn, dips out of order.
TEST(MaxNormDifferential, LevelsThatPassByAHairInOrder)
{
    const int32_t k = 40;
    for (int layout = 0; layout < 8; ++layout) {
        GeneratedGroup group;
        for (int32_t i = 0; i < k; ++i) {
            const double magnitude = layout == 0       ? static_cast<double>(k - i)
                                     : layout == 1     ? std::pow(1.1, -i)
                                     : layout == 2     ? 4.0
                                     : layout == 3     ? (i == 0 ? 1e-3 : static_cast<double>(k - i) + 0.25)
                                     : i == 9 + layout ? 0.5
                                                       : static_cast<double>(k - i);
            group.x.push_back(i % 3 == 0 ? -magnitude : magnitude);
            group.groupMembers.push_back(i);
        }
        group.groupStart = {0, k};
        const std::vector<double> sorted = sortedMagnitudes(group);
        group.x.push_back(0.0);
        for (size_t l = 0; l < sorted.size(); ++l) {
            for (int steps = -2; steps <= 2; ++steps) {
                group.x.back() = boundNearLevel(sorted, l, steps);
                expectFastMatchesSort(group, "layout " + std::to_string(layout) + ", prefix " + std::to_string(l));
                if (testing::Test::HasFailure())
                    return;
            }
        }
    }
}

}  // namespace
