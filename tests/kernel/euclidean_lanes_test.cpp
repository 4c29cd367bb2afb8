// ballshrink's vector lanes against the scalar rule, on every target
// this processor has: generated calls with runs of equal-size groups,
// overlapping and repeated members, NaNs with different payloads and signs,
// signed zeros, infinities, subnormals and bounds at and next to minus and
// plus the norm. Every y must match bit for bit. Seeded, so a failure
// reproduces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "../../kernels/common/bits.h"
#include "../../kernels/euclidean/euclidean_detail.h"
#include "../support/every_target.h"
#include "../support/generated_call.h"
#include "conetools/euclidean_rule.h"
#include "conetools/project_groups.h"

namespace {

using namespace conetools;

GeneratedCall generate(std::mt19937_64 &random)
{
    const double palette[] = {0.0, -0.0, 1.0, -2.5, 3.0, 4.0, 1e-310, -1e300, 1e300, HUGE_VAL, -HUGE_VAL,
                              detail::doubleOf(0x7ff8000000000001), detail::doubleOf(0xfff8000000000002),
                              detail::doubleOf(0x7ff0000000000003)};
    std::uniform_real_distribution<double> real(-10.0, 10.0);
    const bool special = random() % 2 == 0;
    const auto value = [&]() { return special && random() % 4 == 0 ? palette[random() % 14] : real(random); };
    // Bounds at and next to minus and plus the norm.
    const auto bound = [&](const std::vector<double> &values, std::mt19937_64 &r) {
        double s = 0.0;
        for (double v : values)
            s = s + v * v;
        const double norm = std::sqrt(s);
        const double bounds[] = {real(r), 0.0, -0.0, norm, -norm, std::nextafter(-norm, 0.0),
                                 std::nextafter(norm, 0.0), HUGE_VAL, -HUGE_VAL, detail::doubleOf(0x7ff8000000000004)};
        return bounds[r() % 10];
    };
    // 1030 members are more than a large group keeps of its values ahead.
    return generateCall(random, {0, 1, 2, 3, 5, 8, 16, 17, 43, 1030}, value, bound);
}

TEST(EuclideanLanes, EveryTargetGivesTheScalarBits)
{
    std::mt19937_64 random(20261216);
    const std::vector<std::string> expected = targetsTheProcessorHas();
    int trial = 0;
    for (; trial < 3000 && !HasFailure(); ++trial) {
        const GeneratedCall call = generate(random);
        const GroupLayout layout = call.layout();
        std::vector<double> scalar(call.x.size(), 7.0);
        projectGroups(layout, scalar.data(), projectEuclideanGroup);
        const std::vector<std::string> ran = expectEveryTargetGives(
            scalar, [&](detail::Target set, double *y) { detail::projectEuclideanGroupsOn(set, layout, y); },
            "trial " + std::to_string(trial) + " (seed 20261216)");
        EXPECT_EQ(ran, expected) << "the targets that ran, trial " << trial;
    }
}

}  // namespace
