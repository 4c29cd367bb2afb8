// Kernel benchmarks, each beside its floor measured in the same binary: for
// the projections, copying x into y plus one read of x at every member
// position (the gather no projection can avoid);
// for pairstash, a memcpy of the same 2m doubles. The paired benchmarks call
// a projection and its floor in turn and report the ratio of their times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "../kernels/common/targets.h"
#include "../kernels/common/ordered_ops.h"
#include "../kernels/euclidean/euclidean_detail.h"
#include "../kernels/max_norm/max_norm_on_target.h"
#include "../tests/support/max_norm_work.h"
#include "solver_calls.h"
#include "conetools/correction_pair.h"
#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"

namespace {

using namespace conetools;

// nearlyEqualValues: 1 + 0.001 |N(0, 1)|, random signs, with bounds 0, as
// near a converged level: nearly every member is clipped again, and no
// threshold drops a candidate. Two layouts whose candidates are sorted
// after the narrowing, random signs both: raisedValues, |N(0, 1)| with one
// member in twenty raised by 5, bounds 0, the level early among the raised
// few; uniformValues, magnitudes uniform in [0, 1), bounds -5, the level
// deep among many. exponentialValues: magnitudes -log u, u uniform, bounds -50,
// whose searches sort a few dozen candidates at a time.
enum Values {
    randomValues = 0,
    equalValues = 1,
    sortedValues = 2,
    nearlyEqualValues = 3,
    raisedValues = 4,
    uniformValues = 5,
    exponentialValues = 6
};

// G groups of k members each over n = G * k shuffled variables.
struct Problem {
    std::vector<double> x, y;
    std::vector<int32_t> groupStart, groupMembers;
    GroupLayout layout;
    MaxNormWork work{0};  // exactly as the entry sizes it
};

Problem makeProblem(int32_t G, int32_t k, Values values)
{
    Problem problem;
    std::mt19937_64 random(7);
    std::normal_distribution<double> normal;
    const int32_t n = G * k;
    std::uniform_real_distribution<double> uniform;
    for (int32_t i = 0; i < n; ++i) {
        if (values == raisedValues || values == uniformValues || values == exponentialValues) {
            const double sign = random() % 2 == 0 ? -1 : 1;
            problem.x.push_back(values == uniformValues       ? sign * uniform(random)
                                : values == exponentialValues ? sign * -std::log(1 - uniform(random))
                                                              : sign * (std::fabs(normal(random)) +
                                                                        (uniform(random) < 0.05 ? 5.0 : 0.0)));
            continue;
        }
        problem.x.push_back(values == randomValues        ? normal(random)
                            : values == nearlyEqualValues ? (random() % 2 == 0 ? -1 : 1) * (1 + 0.001 * std::fabs(normal(random)))
                            : values == equalValues       ? 1.0
                                                          : n - i);
    }
    for (int32_t g = 0; g < G; ++g)
        problem.x.push_back(values == randomValues        ? normal(random)
                            : values == uniformValues     ? -5.0
                            : values == exponentialValues ? -50.0
                                                          : 0.0);
    problem.groupMembers.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        problem.groupMembers[static_cast<size_t>(i)] = i;
    if (values != equalValues && values != sortedValues)
        std::shuffle(problem.groupMembers.begin(), problem.groupMembers.end(), random);
    for (int32_t g = 0; g <= G; ++g)
        problem.groupStart.push_back(g * k);
    problem.y.resize(problem.x.size());
    problem.layout = {n, G, problem.x.data(), problem.groupStart.data(), problem.groupMembers.data()};
    problem.work = MaxNormWork(problem.layout);
    return problem;
}

// One floor call: x copied into y, then x read at every member position.
void floorOnce(Problem &problem)
{
    std::memcpy(problem.y.data(), problem.x.data(), problem.x.size() * sizeof(double));
    // Four independent sums, so that the member loads overlap as in the
    // projections, rather than waiting on one chain of additions.
    const std::vector<int32_t> &members = problem.groupMembers;
    const double *x = problem.x.data();
    double sums[4] = {0.0, 0.0, 0.0, 0.0};
    size_t p = 0;
    for (; p + 4 <= members.size(); p += 4) {
        sums[0] += x[members[p]];
        sums[1] += x[members[p + 1]];
        sums[2] += x[members[p + 2]];
        sums[3] += x[members[p + 3]];
    }
    for (; p < members.size(); ++p)
        sums[0] += x[members[p]];
    benchmark::DoNotOptimize(sums);
    benchmark::DoNotOptimize(problem.y.data());
}

void floorCost(benchmark::State &state, Problem &problem)
{
    for (auto _ : state)
        floorOnce(problem);
}

void BM_Floor(benchmark::State &state)
{
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    floorCost(state, problem);
}

// The memory traffic every projection has besides: copying x into y, then
// reading x and writing y at every member position, as a group that is
// copied unchanged does.
void BM_ScatterFloor(benchmark::State &state)
{
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    const double *x = problem.x.data();
    double *y = problem.y.data();
    for (auto _ : state) {
        std::memcpy(y, x, problem.x.size() * sizeof(double));
        for (int32_t member : problem.groupMembers)
            y[member] = x[member];
        benchmark::DoNotOptimize(y);
    }
}

template <bool sorted>
void BM_Boxclamp(benchmark::State &state)
{
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    const MaxNormScratch scratch = problem.work.scratch();
    for (auto _ : state) {
        projectGroups(problem.layout, problem.y.data(), [=](const GroupLayout &l, int32_t g, double *out) {
            if (sorted)
                projectMaxNormGroupSorted(l, g, out, scratch);
            else
                projectMaxNormGroup(l, g, out, scratch);
        });
        benchmark::DoNotOptimize(problem.y.data());
    }
}

// The target at place i of this build's list (on x86-64 0 SSE2, 1 AVX2,
// 2 AVX-512), or none where the build has fewer.
bool buildTargetAt(int64_t i, detail::Target &target)
{
    constexpr int64_t count = sizeof detail::buildTargets / sizeof detail::buildTargets[0];
    if (i < 0 || i >= count)
        return false;
    target = detail::buildTargets[i];
    return true;
}

// run(state, set, problem) for the target at the fourth argument's place
// in the build's list; skipped where the build or the processor lacks it.
template <typename Run>
void onTarget(benchmark::State &state, Run run)
{
    detail::Target set;
    if (!buildTargetAt(state.range(3), set) || !detail::supported(set)) {
        state.SkipWithError("target not supported here");
        return;
    }
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    run(state, set, problem);
}

// Times kernel(problem) on the target of the fourth argument.
template <typename Kernel>
void timeOnTarget(benchmark::State &state, Kernel kernel)
{
    onTarget(state, [&](benchmark::State &s, detail::Target set, Problem &problem) {
        for (auto _ : s) {
            kernel(set, problem);
            benchmark::DoNotOptimize(problem.y.data());
        }
    });
}

// The kernel and the floor called in turn, each call timed, on the
// problems one after another; the counter "ratio" is the median, over the
// pairs, of the kernel's time over the floor's. Both calls of a pair meet
// the same spell of a shared machine, which separate benchmarks, seconds or
// minutes apart, do not.
template <typename Kernel>
void pairedWithFloor(benchmark::State &state, detail::Target set, std::vector<Problem> &problems,
                     Kernel kernel)
{
    typedef std::chrono::steady_clock Clock;
    std::vector<double> ratios;
    size_t next = 0;
    for (auto _ : state) {
        Problem &problem = problems[next++ % problems.size()];
        const Clock::time_point start = Clock::now();
        floorOnce(problem);
        const Clock::time_point between = Clock::now();
        kernel(set, problem);
        benchmark::DoNotOptimize(problem.y.data());
        const Clock::time_point end = Clock::now();
        ratios.push_back(std::chrono::duration<double>(end - between).count() /
                         std::chrono::duration<double>(between - start).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

template <typename Kernel>
void againstFloor(benchmark::State &state, Kernel kernel)
{
    onTarget(state, [&](benchmark::State &s, detail::Target set, Problem &problem) {
        std::vector<Problem> problems(1);
        problems[0] = std::move(problem);
        pairedWithFloor(s, set, problems, kernel);
    });
}

// What the boxclamp entry runs, on the given target.
void boxclampEntry(detail::Target set, Problem &problem)
{
    detail::projectMaxNormGroupsOn(set, problem.layout, problem.y.data(), problem.work.scratch());
}

void BM_BoxclampLanes(benchmark::State &state)
{
    timeOnTarget(state, boxclampEntry);
}

void BM_PairedBoxclamp(benchmark::State &state)
{
    againstFloor(state, boxclampEntry);
}

// The scalar rule one group at a time, as the documented driver runs it.
void BM_Ballshrink(benchmark::State &state)
{
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    for (auto _ : state) {
        projectGroups(problem.layout, problem.y.data(), projectEuclideanGroup);
        benchmark::DoNotOptimize(problem.y.data());
    }
}

// What the documented bits fix in ballshrink: each group's squares summed in
// member order, one chain of dependent additions, with nothing else.
// What boxclamp cannot do without on a group of equal magnitudes: the
// scatter floor, plus the running sum of the magnitudes in order (every
// level before the last fails, and each needs the sum of all before it).
void BM_BoxclampLeast(benchmark::State &state)
{
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    const GroupLayout &layout = problem.layout;
    const double *x = layout.x;
    double *y = problem.y.data();
    for (auto _ : state) {
        std::memcpy(y, x, problem.x.size() * sizeof(double));
        for (int32_t g = 0; g < layout.G; ++g) {
            double s = 0.0;
            for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
                s = detail::orderedAdd(s, std::fabs(x[layout.groupMembers[p]]));
            for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p)
                y[layout.groupMembers[p]] = x[layout.groupMembers[p]];
            y[layout.n + g] = s;
        }
        benchmark::DoNotOptimize(y);
    }
}

void BM_BallshrinkSumChain(benchmark::State &state)
{
    Problem problem = makeProblem(static_cast<int32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                                  static_cast<Values>(state.range(2)));
    const GroupLayout &layout = problem.layout;
    for (auto _ : state) {
        for (int32_t g = 0; g < layout.G; ++g) {
            double s = 0.0;
            for (int32_t p = layout.groupStart[g]; p < layout.groupStart[g + 1]; ++p) {
                const double value = layout.x[layout.groupMembers[p]];
                s = detail::orderedAdd(s, value * value);
            }
            problem.y[static_cast<size_t>(g)] = s;
        }
        benchmark::DoNotOptimize(problem.y.data());
    }
}

// What the ballshrink entry runs, on the given target.
void ballshrinkEntry(detail::Target set, Problem &problem)
{
    detail::projectEuclideanGroupsOn(set, problem.layout, problem.y.data());
}

void BM_BallshrinkLanes(benchmark::State &state)
{
    timeOnTarget(state, ballshrinkEntry);
}

void BM_PairedBallshrink(benchmark::State &state)
{
    againstFloor(state, ballshrinkEntry);
}

// The calls solvers make (solver_calls.h), paired with the floor call by
// call, each recorded input of the phase in turn: the first argument is the
// workload (0, 1, 2: boxclamp in multi-task problems of 10, 20 and 50 tasks;
// 3: ballshrink in the group lasso), the second the phase, the third the
// target's place in the build's list.
void BM_PairedSolverCalls(benchmark::State &state)
{
    detail::Target set;
    if (!buildTargetAt(state.range(2), set) || !detail::supported(set)) {
        state.SkipWithError("target not supported here");
        return;
    }
    const int workload = static_cast<int>(state.range(0));
    const bench::SolverCalls &calls = workload < 3 ? bench::multiTaskCalls(workload == 0 ? 10 : workload == 1 ? 20 : 50)
                                                   : bench::groupLassoCalls();
    std::vector<Problem> problems(calls.inputs[state.range(1)].size());
    for (size_t k = 0; k < problems.size(); ++k) {
        Problem &problem = problems[k];
        problem.x = calls.inputs[state.range(1)][k];
        problem.y.resize(problem.x.size());
        problem.groupStart = calls.groupStart;
        problem.groupMembers = calls.groupMembers;
        problem.layout = {calls.n, calls.G, problem.x.data(), problem.groupStart.data(), problem.groupMembers.data()};
        problem.work = MaxNormWork(problem.layout);
    }
    pairedWithFloor(state, set, problems, calls.maxNorm ? boxclampEntry : ballshrinkEntry);
}

// Page-aligned storage, so that where the allocator puts a buffer (and how
// its addresses line up with another's, which copies are sensitive to) is
// the same for the floor and for the kernel.
struct PageAlignedDoubles {
    // Unfilled: no page is mapped until it is written.
    explicit PageAlignedDoubles(size_t count)
        : data(static_cast<double *>(std::aligned_alloc(4096, (count * sizeof(double) + 4095) / 4096 * 4096)))
    {
    }
    PageAlignedDoubles(size_t count, double value) : PageAlignedDoubles(count) { std::fill(data, data + count, value); }
    ~PageAlignedDoubles() { std::free(data); }
    PageAlignedDoubles(const PageAlignedDoubles &) = delete;
    PageAlignedDoubles &operator=(const PageAlignedDoubles &) = delete;
    double *data;
};

// Writes the column once before the timing: its pages are then mapped, as a
// history in use has them, and first-touch faults (slow on a virtual
// machine) stay out of the figures, as they do for the memcpy floor.
void touchColumn(double *histA, double *histB, size_t column, size_t m)
{
    std::fill(histA + column, histA + column + m, 0.0);
    std::fill(histB + column, histB + column + m, 0.0);
}

void BM_PairstashMemcpy(benchmark::State &state)
{
    const size_t m = static_cast<size_t>(state.range(0));
    PageAlignedDoubles source(2 * m, 1.0), target(2 * m, 2.0);
    for (auto _ : state) {
        std::memcpy(target.data, source.data, 2 * m * sizeof(double));
        benchmark::DoNotOptimize(target.data);
    }
}

// The same two block copies into the same column, without the kernel: what
// the copies cost where the column lies (their speed depends on how source
// and target line up).
void BM_PairstashColumnCopies(benchmark::State &state)
{
    const size_t m = static_cast<size_t>(state.range(0));
    const size_t columns = static_cast<size_t>(state.range(1));
    PageAlignedDoubles vecA(m, 1.0), vecB(m, 2.0), histA(m * columns), histB(m * columns);
    const size_t column = (columns / 2 - 1) * m;
    touchColumn(histA.data, histB.data, column, m);
    for (auto _ : state) {
        std::memcpy(histB.data + column, vecB.data, m * sizeof(double));
        std::memcpy(histA.data + column, vecA.data, m * sizeof(double));
        benchmark::DoNotOptimize(histA.data);
        benchmark::DoNotOptimize(histB.data);
    }
}

// Only the written column of the histories is ever paged in: the cost must
// not depend on how many columns the histories have.
void BM_Pairstash(benchmark::State &state)
{
    const int32_t m = static_cast<int32_t>(state.range(0));
    const int32_t columns = static_cast<int32_t>(state.range(1));
    PageAlignedDoubles vecA(static_cast<size_t>(m), 1.0), vecB(static_cast<size_t>(m), 2.0);
    const size_t elements = static_cast<size_t>(m) * static_cast<size_t>(columns);
    PageAlignedDoubles histA(elements), histB(elements);
    touchColumn(histA.data, histB.data, static_cast<size_t>(columns / 2 - 1) * static_cast<size_t>(m),
                static_cast<size_t>(m));
    for (auto _ : state) {
        insertCorrectionPair(vecA.data, vecB.data, histA.data, histB.data, m, columns / 2);
        benchmark::DoNotOptimize(histA.data);
        benchmark::DoNotOptimize(histB.data);
    }
}

void projectionLayouts(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Args({10000, 10, randomValues})->Args({100, 1000, randomValues});
    benchmark->Args({1, 100000, equalValues})->Args({1, 100000, sortedValues});
}

// Time against the size of one group of sorted magnitudes, for the plot.
void growingGroups(benchmark::internal::Benchmark *benchmark)
{
    for (int k = 1000; k <= 32000; k *= 2)
        benchmark->Args({1, k, sortedValues});
}

// Every benchmark also reports the least of its repetitions: the noise of
// a shared machine only ever adds time (in this machine's slow spells, more
// to the kernels than to the floors), so the least of each is the steadier
// comparison. The median is reported beside it.
void withLeast(benchmark::internal::Benchmark *benchmark)
{
    benchmark->ComputeStatistics("least", [](const std::vector<double> &times) {
        return *std::min_element(times.begin(), times.end());
    });
}

}  // namespace

BENCHMARK(BM_Floor)->Apply(projectionLayouts)->Apply(growingGroups)->Apply(withLeast);
BENCHMARK(BM_ScatterFloor)->Apply(projectionLayouts)->Apply(withLeast);
BENCHMARK_TEMPLATE(BM_Boxclamp, false)->Apply(projectionLayouts)->Apply(growingGroups)->Apply(withLeast);
BENCHMARK_TEMPLATE(BM_Boxclamp, true)->Args({1, 100000, equalValues})->Args({1, 100000, sortedValues})
    ->Apply(growingGroups)->Iterations(1)->Apply(withLeast);
BENCHMARK(BM_BoxclampLanes)->ArgsProduct({{10000}, {10}, {randomValues}, {0, 1, 2}})
    ->ArgsProduct({{100}, {1000}, {randomValues, nearlyEqualValues}, {0, 1, 2}})
    ->ArgsProduct({{1}, {100000}, {equalValues, sortedValues}, {0, 1, 2}})->Apply(withLeast);
BENCHMARK(BM_Ballshrink)->Apply(projectionLayouts)->Apply(withLeast);
BENCHMARK(BM_BoxclampLeast)->Args({1, 100000, equalValues})->Apply(withLeast);
BENCHMARK(BM_BallshrinkSumChain)->Args({100, 1000, randomValues})->Apply(withLeast);
BENCHMARK(BM_BallshrinkLanes)->ArgsProduct({{10000}, {10}, {randomValues}, {0, 1, 2}})
    ->ArgsProduct({{100}, {1000}, {randomValues}, {0, 1, 2}})->Apply(withLeast);
// The targets' layouts, each paired call by call with its floor (make bench
// runs these on their own, since every benchmark of a CSV report must have
// the same counters).
BENCHMARK(BM_PairedBoxclamp)->ArgsProduct({{10000}, {10}, {randomValues}, {0, 1, 2}})
    ->ArgsProduct({{100}, {1000}, {randomValues}, {0, 1, 2}})
    ->ArgsProduct({{1}, {100000}, {equalValues, sortedValues}, {0, 1, 2}})
    ->ArgsProduct({{1000}, {100}, {nearlyEqualValues}, {0, 1, 2}})
    ->ArgsProduct({{100}, {1000}, {nearlyEqualValues}, {0, 1, 2}})
    ->ArgsProduct({{10}, {10000}, {nearlyEqualValues}, {0, 1, 2}})
    ->ArgsProduct({{100}, {1000}, {raisedValues, uniformValues}, {0, 1, 2}})
    ->ArgsProduct({{1000}, {100}, {exponentialValues}, {0, 1, 2}})->Apply(withLeast);
BENCHMARK(BM_PairedBallshrink)->ArgsProduct({{10000}, {10}, {randomValues}, {0, 1, 2}})
    ->ArgsProduct({{100}, {1000}, {randomValues}, {0, 1, 2}})->Apply(withLeast);
BENCHMARK(BM_PairedSolverCalls)->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}, {0, 1, 2}})->Apply(withLeast);
BENCHMARK(BM_PairstashMemcpy)->Arg(1000000)->Apply(withLeast);
BENCHMARK(BM_PairstashColumnCopies)->Args({1000000, 10})->Apply(withLeast);
BENCHMARK(BM_Pairstash)->Args({1000000, 10})->Args({1000000, 1000})->Apply(withLeast);

BENCHMARK_MAIN();
