// ballshrink's vector lanes against the scalar rule, on every instruction set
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

#include "../../projection/bits.h"
#include "../support/every_path.h"
#include "conetools/euclidean_rule.h"
#include "conetools/project_groups.h"

namespace {

using namespace conetools;

struct GeneratedCall {
    std::vector<double> x;
    std::vector<int32_t> groupStart, groupMembers;
    GroupLayout layout() const
    {
        const int32_t G = static_cast<int32_t>(groupStart.size()) - 1;
        return GroupLayout{static_cast<int32_t>(x.size()) - G, G, x.data(), groupStart.data(), groupMembers.data()};
    }
};

GeneratedCall generate(std::mt19937_64 &random)
{
    const double palette[] = {0.0, -0.0, 1.0, -2.5, 3.0, 4.0, 1e-310, -1e300, 1e300, HUGE_VAL, -HUGE_VAL,
                              detail::doubleOf(0x7ff8000000000001), detail::doubleOf(0xfff8000000000002),
                              detail::doubleOf(0x7ff0000000000003)};
    std::uniform_real_distribution<double> real(-10.0, 10.0);
    const int32_t n = std::uniform_int_distribution<int32_t>(1, 60)(random);
    const bool special = random() % 2 == 0;
    GeneratedCall call;
    for (int32_t i = 0; i < n; ++i)
        call.x.push_back(special && random() % 4 == 0 ? palette[random() % 14] : real(random));
    // Sizes come in runs, so that blocks of every width form and break; 1030
    // members are more than a large group keeps of its values ahead.
    const int32_t G = std::uniform_int_distribution<int32_t>(0, 40)(random);
    const int32_t sizes[] = {0, 1, 2, 3, 5, 8, 16, 17, 43, 1030};
    int32_t size = sizes[random() % 10];
    call.groupStart.push_back(0);
    std::vector<double> sums;
    for (int32_t g = 0; g < G; ++g) {
        if (random() % 6 == 0)
            size = sizes[random() % 10];
        double s = 0.0;
        for (int32_t j = 0; j < size; ++j) {
            const int32_t m = static_cast<int32_t>(random() % n);
            call.groupMembers.push_back(m);
            s = s + call.x[m] * call.x[m];
        }
        call.groupStart.push_back(call.groupStart.back() + size);
        sums.push_back(std::sqrt(s));
    }
    for (int32_t g = 0; g < G; ++g) {
        const double norm = sums[g];
        const double bounds[] = {real(random), 0.0, -0.0, norm, -norm, std::nextafter(-norm, 0.0),
                                 std::nextafter(norm, 0.0), HUGE_VAL, -HUGE_VAL, detail::doubleOf(0x7ff8000000000004)};
        call.x.push_back(bounds[random() % 10]);
    }
    return call;
}

TEST(EuclideanLanes, EveryInstructionSetGivesTheScalarBits)
{
    std::mt19937_64 random(20261216);
    int compared = 0;
    for (int trial = 0; trial < 3000 && !HasFailure(); ++trial) {
        const GeneratedCall call = generate(random);
        const GroupLayout layout = call.layout();
        std::vector<double> scalar(call.x.size(), 7.0);
        projectGroups(layout, scalar.data(), projectEuclideanGroup);
        compared += expectEveryPathGives(
            scalar, [&](double *y) { projectEuclideanGroups(layout, y); },
            "trial " + std::to_string(trial) + " (seed 20261216)");
    }
    EXPECT_GE(compared, 3000);
}

}  // namespace
