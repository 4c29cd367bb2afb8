// The projections as a first-order solver calls them: accelerated projected
// gradient (FISTA, constant step 1/L) on two problems in epigraph form,
// with the input of every projection kept at the iterations of three
// phases: the first ten, a few in the middle, and the last tenth. Seeded,
// so every run and every host times the same calls.
#ifndef BENCH_SOLVER_CALLS_H
#define BENCH_SOLVER_CALLS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace bench {

enum Phase { firstIterations = 0, middleIterations = 1, lastIterations = 2 };
constexpr int phaseCount = 3;
extern const char *const phaseNames[phaseCount];

struct SolverCalls {
    std::string name;  // e.g. "boxclamp, 9,090 groups of 10 (multi-task, 10 tasks)"
    bool maxNorm;      // boxclamp's cone, else ballshrink's
    int32_t n, G;
    std::vector<int32_t> groupStart, groupMembers;
    // Per phase, the projection inputs (n + G doubles each) and their
    // iterations, counted from 1.
    std::vector<std::vector<double>> inputs[phaseCount];
    std::vector<int> iterations[phaseCount];
    double residual;  // the relative projected-gradient residual at the end
};

// L1,inf-regularised multi-task least squares: one group per feature
// holding its weights for the given number of tasks, with its bound; about
// 100,000 variables, 150 samples a task, 1% of the features active, lambda
// 0.2 lambda_max. Projected by boxclamp.
const SolverCalls &multiTaskCalls(int tasks);

// The group lasso with groups of 3 to 20 members: projected by ballshrink.
const SolverCalls &groupLassoCalls();

// How a phase's groups come out: inside, clipped (boxclamp: with the share of
// members clipped, averaged over the clipped groups; ballshrink: scaled), and
// zero, as shares of all its groups.
struct PhaseShares {
    double inside, clipped, zero, clippedDepth;
};
PhaseShares phaseShares(const SolverCalls &calls, Phase phase);

}  // namespace bench

#endif
