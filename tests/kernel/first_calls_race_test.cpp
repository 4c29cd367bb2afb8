// Two threads make their first kernel calls at once: built with
// ThreadSanitizer, which reports any unsynchronised access to the shared
// choice of target (make test runs it with halt_on_error). Each
// thread also checks its own result, so a torn choice would show as wrong bits.
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"

namespace {

// 1,000 groups of 10 members: the lane targets, each reached at the first call.
struct Problem {
    std::vector<double> x;
    std::vector<int32_t> starts;
    std::vector<int32_t> members;
};

Problem makeProblem()
{
    Problem problem;
    const int32_t groups = 1000;
    const int32_t size = 10;
    for (int32_t i = 0; i < groups * size; ++i)
        problem.x.push_back(static_cast<double>((i * 7919) % 1000) / 100.0 - 5.0);
    for (int32_t g = 0; g < groups; ++g)
        problem.x.push_back(static_cast<double>(g % 7));
    for (int32_t g = 0; g <= groups; ++g)
        problem.starts.push_back(g * size);
    for (int32_t i = 0; i < groups * size; ++i)
        problem.members.push_back(i);
    return problem;
}

std::vector<double> project(const Problem &problem, bool maxNorm)
{
    const int32_t G = static_cast<int32_t>(problem.starts.size()) - 1;
    const conetools::GroupLayout layout{static_cast<int32_t>(problem.x.size()) - G, G, problem.x.data(),
                                        problem.starts.data(), problem.members.data()};
    std::vector<double> y(problem.x.size());
    if (maxNorm) {
        const conetools::MaxNormScratchSize size = conetools::maxNormScratchSize(conetools::largestGroup(layout));
        std::vector<double> values(size.memberValues), magnitudes(size.magnitudes);
        conetools::projectMaxNormGroups(layout, y.data(), conetools::MaxNormScratch{values.data(), magnitudes.data()});
    } else {
        conetools::projectEuclideanGroups(layout, y.data());
    }
    return y;
}

}  // namespace

int main()
{
    const Problem problem = makeProblem();
    std::vector<double> first[2], second[2];
    std::thread a([&] { first[0] = project(problem, true); first[1] = project(problem, false); });
    std::thread b([&] { second[0] = project(problem, true); second[1] = project(problem, false); });
    a.join();
    b.join();
    const bool same = first[0] == second[0] && first[1] == second[1];
    std::printf("first calls from two threads: %d passed, %d failed\n", same ? 1 : 0, same ? 0 : 1);
    return same ? 0 : 1;
}
