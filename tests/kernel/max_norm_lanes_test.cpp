// boxclamp's vector lanes against the documented sort, on every instruction
// set this processor has: generated calls with runs of equal-size groups,
// overlapping and repeated members, ties, signed zeros, infinities, DBL_MAX,
// NaN members, and bounds exactly at, and one ulp beside, the values where a
// level meets the next magnitude. Every y must match bit for bit. Seeded, so
// a failure reproduces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "../../kernels/common/bits.h"
#include "../../kernels/max_norm/max_norm_on_target.h"
#include "../support/every_target.h"
#include "../support/generated_call.h"
#include "../support/max_norm_work.h"
#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"

namespace {

using namespace conetools;

// A bound for magnitudes a: often where the level of prefix l equals the
// next magnitude, (l + 2) * a[l+1] - s_l, or one ulp beside it.
double boundFor(std::vector<double> a, std::mt19937_64 &random)
{
    std::sort(a.begin(), a.end(), std::greater<double>());
    a.push_back(0.0);
    std::uniform_real_distribution<double> real(-10.0, 10.0);
    double s = 0.0;
    const size_t l = a.size() > 1 ? random() % (a.size() - 1) : 0;
    for (size_t i = 0; i <= l; ++i)
        s = s + a[i];
    const double meeting = (static_cast<double>(l) + 2) * a[l + 1 < a.size() ? l + 1 : l] - s;
    const double choices[] = {meeting, std::nextafter(meeting, HUGE_VAL), std::nextafter(meeting, -HUGE_VAL),
                              real(random), 0.0, -0.0, -s, HUGE_VAL, -HUGE_VAL, detail::doubleOf(0x7ff8000000000005)};
    return choices[random() % 10];
}

GeneratedCall generate(std::mt19937_64 &random)
{
    const double palette[] = {0.0, -0.0, 1.0, -1.0, 2.5, 3.0, -3.0, 1e-310, DBL_MAX, -DBL_MAX, HUGE_VAL,
                              -HUGE_VAL, detail::doubleOf(0x7ff8000000000001)};
    std::uniform_real_distribution<double> real(-10.0, 10.0);
    const int style = static_cast<int>(random() % 3);
    const auto value = [&]() {
        const double drawn = real(random);
        if (style == 1)
            return std::round(drawn);                          // many ties
        if (style == 2 && random() % 4 == 0)
            return palette[random() % 13];                     // zeros, infinities, NaN
        return drawn;
    };
    const auto bound = [](std::vector<double> values, std::mt19937_64 &r) {
        for (double &v : values)
            v = std::fabs(v);
        return boundFor(values, r);
    };
    return generateCall(random, {0, 1, 2, 3, 5, 8, 9, 16, 17, 20, 32, 33}, value, bound);
}

TEST(MaxNormLanes, EveryTargetGivesTheDocumentedBits)
{
    std::mt19937_64 random(20261216);
    const std::vector<std::string> expected = targetsTheProcessorHas();
    int trial = 0;
    for (; trial < 4000 && !HasFailure(); ++trial) {
        const GeneratedCall call = generate(random);
        const GroupLayout layout = call.layout();
        MaxNormWork work(layout);
        const MaxNormScratch scratch = work.scratch();
        std::vector<double> documented(call.x.size(), 7.0);
        projectGroups(layout, documented.data(), [&](const GroupLayout &l, int32_t g, double *y) {
            projectMaxNormGroupSorted(l, g, y, scratch);
        });
        const std::vector<std::string> ran = expectEveryTargetGives(
            documented,
            [&](detail::Target set, double *y) { detail::projectMaxNormGroupsOn(set, layout, y, scratch); },
            "trial " + std::to_string(trial) + " (seed 20261216)");
        EXPECT_EQ(ran, expected) << "the targets that ran, trial " << trial;
    }
}

}  // namespace
