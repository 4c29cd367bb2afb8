// One call of boxclamp's or ballshrink's kernel, or of the floor (x copied
// into y, then x read at every member position), on G random groups of K
// members (the benchmarks' random layout: normal values and bounds, members
// shuffled), between two calls of traceMark: an emulator's trace of the
// instructions between them is what the call runs. For estimates where no
// processor is at hand (bench/arm64_estimates.sh).
// Usage: trace_calls boxclamp|ballshrink|floor G K
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../kernels/common/targets.h"
#include "../kernels/euclidean/euclidean_detail.h"
#include "../kernels/max_norm/max_norm_on_target.h"
#include "../tests/support/max_norm_work.h"
#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"

// Where the traced stretch starts (1) and ends (2).
extern "C" __attribute__((noinline)) void traceMark(int where)
{
    __asm__ volatile("" : : "r"(where) : "memory");
}

namespace {

__attribute__((noinline)) double floorCall(const conetools::GroupLayout &layout, double *y)
{
    std::memcpy(y, layout.x, static_cast<size_t>(layout.n + layout.G) * sizeof(double));
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    const int32_t members = layout.groupStart[layout.G];
    int32_t p = 0;
    for (; p + 4 <= members; p += 4) {
        sums[0] += layout.x[layout.groupMembers[p]];
        sums[1] += layout.x[layout.groupMembers[p + 1]];
        sums[2] += layout.x[layout.groupMembers[p + 2]];
        sums[3] += layout.x[layout.groupMembers[p + 3]];
    }
    for (; p < members; ++p)
        sums[0] += layout.x[layout.groupMembers[p]];
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: trace_calls boxclamp|ballshrink|floor G K\n");
        return 2;
    }
    const std::string module = argv[1];
    const int32_t G = std::atoi(argv[2]), k = std::atoi(argv[3]);
    const int32_t n = G * k;
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    std::vector<double> x;
    for (int32_t i = 0; i < n + G; ++i)
        x.push_back(normal(random));
    std::vector<int32_t> members(static_cast<size_t>(n)), starts;
    for (int32_t i = 0; i < n; ++i)
        members[static_cast<size_t>(i)] = i;
    std::shuffle(members.begin(), members.end(), random);
    for (int32_t g = 0; g <= G; ++g)
        starts.push_back(g * k);
    const conetools::GroupLayout layout{n, G, x.data(), starts.data(), members.data()};
    std::vector<double> y(x.size());
    MaxNormWork work(layout);
    const conetools::detail::Target target = conetools::detail::widestTarget();
    double kept = 0.0;
    traceMark(1);
    if (module == "boxclamp")
        conetools::detail::projectMaxNormGroupsOn(target, layout, y.data(), work.scratch());
    else if (module == "ballshrink")
        conetools::detail::projectEuclideanGroupsOn(target, layout, y.data());
    else
        kept = floorCall(layout, y.data());
    traceMark(2);
    std::printf("%s on %s: y[0] = %.17g, %.17g\n", module.c_str(), conetools::detail::nameOf(target), y[0], kept);
    return 0;
}
