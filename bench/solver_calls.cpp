// The solvers behind solver_calls.h. Both problems are in epigraph form:
// variables [w grouped by group; one bound t_g per group], objective
// 0.5 ||A w - b||^2 + lambda * sum t_g over the cones' product, so a bound's
// gradient is always lambda and its input to the projection is
// t_g - lambda / L.
#include "solver_calls.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

#include "../tests/support/max_norm_work.h"
#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"

namespace bench {

// Indexed by phase. The wording restates the choices made in phaseOf, so the two have to change
// together.
const char *const phaseNames[phaseCount] = {"first 10 iterations", "middle", "last 10%"};

namespace {

// The last phase follows this count, but the middle phase's iterations are fixed numbers in
// phaseOf: a count below 200 would leave that phase without inputs.
constexpr int iterationsRun = 1000;

// 9090 as "9,090".
std::string withCommas(int value)
{
    std::string digits = std::to_string(value);
    // Working from the right keeps the remaining positions valid, since an insertion shifts only
    // what lies after it: 1234567 becomes 1234,567 (at = 4), then 1,234,567 (at = 1).
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<size_t>(at), ",");
    return digits;
}

// The phase whose inputs keep iteration k's, or -1.
int phaseOf(int k)
{
    if (k <= 10)
        return firstIterations;
    // Five single iterations spread over the run stand for the middle, against ten inputs for each
    // of the other phases.
    if (k == 200 || k == 350 || k == 500 || k == 650 || k == 800)
        return middleIterations;
    // With 1000 iterations this keeps 910, 920, ..., 1000.
    if (k > iterationsRun - iterationsRun / 10 && k % 10 == 0)
        return lastIterations;
    return -1;
}

// A dense matrix, column by column.
struct Matrix {
    int rows = 0, columns = 0;
    std::vector<double> a;
    // The index is widened before the product, so that a large matrix does not overflow int.
    const double *column(int j) const { return a.data() + static_cast<size_t>(j) * static_cast<size_t>(rows); }
};

// Entries N(0, 1), each column scaled to unit norm.
Matrix unitColumns(int rows, int columns, std::mt19937_64 &random)
{
    // The entries are drawn column by column from the caller's generator, so the number and order
    // of draws here also settle everything the caller draws afterwards.
    std::normal_distribution<double> normal;
    Matrix m;
    m.rows = rows;
    m.columns = columns;
    m.a.resize(static_cast<size_t>(rows) * static_cast<size_t>(columns));
    for (int j = 0; j < columns; ++j) {
        double *c = m.a.data() + static_cast<size_t>(j) * static_cast<size_t>(rows);
        double norm = 0.0;
        for (int i = 0; i < rows; ++i) {
            c[i] = normal(random);
            norm += c[i] * c[i];
        }
        norm = std::sqrt(norm);
        for (int i = 0; i < rows; ++i)
            c[i] /= norm;
    }
    return m;
}

// r = A v (v read at v[offset + stride * j]).
void multiply(const Matrix &A, const double *v, size_t offset, size_t stride, std::vector<double> &r)
{
    // r is overwritten, not added to, and must already have A.rows places.
    std::fill(r.begin(), r.end(), 0.0);
    for (int j = 0; j < A.columns; ++j) {
        const double vj = v[offset + stride * static_cast<size_t>(j)];
        // The planted truth is mostly zeros, and projected iterates can hold exact zeros too; each
        // one skipped saves a pass over a whole column.
        if (vj == 0.0)
            continue;
        const double *c = A.column(j);
        for (int i = 0; i < A.rows; ++i)
            r[static_cast<size_t>(i)] += c[i] * vj;
    }
}

// g[offset + stride * j] = A(:, j)' r.
void multiplyTransposed(const Matrix &A, const std::vector<double> &r, double *g, size_t offset, size_t stride)
{
    for (int j = 0; j < A.columns; ++j) {
        const double *c = A.column(j);
        double s = 0.0;
        for (int i = 0; i < A.rows; ++i)
            s += c[i] * r[static_cast<size_t>(i)];
        // Only this block's places are written, which lets several blocks share one g.
        g[offset + stride * static_cast<size_t>(j)] = s;
    }
}

// The largest squared singular value, by power iteration, with a margin
// that keeps 1/L a safe step.
double lipschitz(const Matrix &A)
{
    std::vector<double> v(static_cast<size_t>(A.columns), 1.0), r(static_cast<size_t>(A.rows));
    double value = 0.0;
    for (int step = 0; step < 100; ++step) {
        multiply(A, v.data(), 0, 1, r);
        // Overwriting v is fine here, since r already holds the whole product A v.
        multiplyTransposed(A, r, v.data(), 0, 1);
        double norm = 0.0;
        for (double e : v)
            norm += e * e;
        norm = std::sqrt(norm);
        // Once v has unit norm, from the second step on, the norm of A'A v is the estimate. It
        // approaches the largest eigenvalue from below, which is why the result is raised by one
        // percent.
        value = norm;
        for (double &e : v)
            e /= norm;
    }
    return 1.01 * value;
}

// The least-squares part: blocks of the variables, each with its design
// and response; block b holds variables offset[b] + stride * j.
struct LeastSquares {
    // Entry b of designs, responses and offsets describes the same block. With 10 tasks, task 3
    // has offset 3 and stride 10, so its feature 2 is variable 23.
    std::vector<Matrix> designs;
    std::vector<std::vector<double>> responses;
    std::vector<size_t> offsets;
    size_t stride = 1;

    // Each block contributes A'(A v - b) at its own places. The places of the bounds are left
    // untouched, because solve uses lambda for them. At v = 0 the result is -A'b, from which the
    // builders derive lambda_max.
    void gradient(const std::vector<double> &v, std::vector<double> &g) const
    {
        for (size_t b = 0; b < designs.size(); ++b) {
            std::vector<double> r(static_cast<size_t>(designs[b].rows));
            multiply(designs[b], v.data(), offsets[b], stride, r);
            for (size_t i = 0; i < r.size(); ++i)
                r[i] -= responses[b][i];
            multiplyTransposed(designs[b], r, g.data(), offsets[b], stride);
        }
    }
};

// Both x and y hold n variables followed by G bounds. The layout only borrows its pointers, so x
// and calls must outlive the call. The scratch in work is used by the max-norm rule alone.
void project(const SolverCalls &calls, const std::vector<double> &x, std::vector<double> &y, MaxNormWork &work)
{
    const conetools::GroupLayout layout{calls.n, calls.G, x.data(), calls.groupStart.data(),
                                        calls.groupMembers.data()};
    if (calls.maxNorm)
        conetools::projectMaxNormGroups(layout, y.data(), work.scratch());
    else
        conetools::projectEuclideanGroups(layout, y.data());
}

// FISTA with step 1/L from 0, keeping the inputs of the phases' iterations.
void solve(SolverCalls &calls, const LeastSquares &problem, double lambda, double L)
{
    const size_t size = static_cast<size_t>(calls.n) + static_cast<size_t>(calls.G);
    // No x is given, as only the group sizes matter for sizing the scratch, which then serves
    // every iteration.
    const conetools::GroupLayout shape{calls.n, calls.G, nullptr, calls.groupStart.data(), calls.groupMembers.data()};
    MaxNormWork work(conetools::largestGroup(shape));
    std::vector<double> v(size, 0.0), z(size), previous(size, 0.0), g(size), u(size);
    double theta = 1.0, first = 0.0, last = 0.0;
    for (int k = 1; k <= iterationsRun; ++k) {
        problem.gradient(v, g);
        for (size_t i = 0; i < static_cast<size_t>(calls.n); ++i)
            u[i] = v[i] - g[i] / L;
        for (size_t i = static_cast<size_t>(calls.n); i < size; ++i)
            u[i] = v[i] - lambda / L;
        const int phase = phaseOf(k);
        if (phase >= 0) {
            // A copy is kept, since u is refilled in the next iteration. It is taken before the
            // projection, so it is exactly what the projection receives.
            calls.inputs[phase].push_back(u);
            calls.iterations[phase].push_back(k);
        }
        project(calls, u, z, work);
        double step = 0.0;
        // The distance from v to its projected gradient step is zero at a solution. It has to be
        // measured before v is overwritten below.
        for (size_t i = 0; i < size; ++i)
            step += (v[i] - z[i]) * (v[i] - z[i]);
        if (k == 1)
            first = std::sqrt(step);
        last = std::sqrt(step);
        const double next = (1.0 + std::sqrt(1.0 + 4.0 * theta * theta)) / 2.0;
        // The extrapolation needs both the new and the previous iterate, so it comes before the
        // swap. The first factor is 0, as theta starts at 1; the second is 0.618 / 2.194, about
        // 0.28.
        for (size_t i = 0; i < size; ++i)
            v[i] = z[i] + (theta - 1.0) / next * (z[i] - previous[i]);
        previous.swap(z);
        theta = next;
    }
    // Relative to the first step, so that problems of different scale can be compared.
    calls.residual = last / first;
}

SolverCalls makeMultiTask(int tasks)
{
    // A fixed seed for each task count makes the problem, and so the recorded inputs, repeatable.
    std::mt19937_64 random(46 + static_cast<unsigned>(tasks));
    std::normal_distribution<double> normal;
    // Variables and bounds together come to about 100000 whatever the task count: 10 tasks give
    // 9090 features, hence 90900 + 9090 = 99990 values.
    const int features = 100000 / (tasks + 1), samples = 150;
    SolverCalls calls;
    calls.maxNorm = true;
    calls.n = features * tasks;
    calls.G = features;
    // Group j holds feature j's coefficients for all tasks, at j * tasks to j * tasks + tasks - 1.
    for (int j = 0; j <= features; ++j)
        calls.groupStart.push_back(j * tasks);
    for (int32_t i = 0; i < calls.n; ++i)
        calls.groupMembers.push_back(i);
    std::vector<int> order(static_cast<size_t>(features));
    for (int j = 0; j < features; ++j)
        order[static_cast<size_t>(j)] = j;
    std::shuffle(order.begin(), order.end(), random);
    std::vector<double> truth(static_cast<size_t>(calls.n), 0.0);
    // One feature in a hundred, and at least one, is active, and it is active in every task: the
    // shared pattern that the max-norm groups look for.
    for (int a = 0; a < std::max(1, features / 100); ++a)
        for (int t = 0; t < tasks; ++t)
            truth[static_cast<size_t>(order[static_cast<size_t>(a)] * tasks + t)] = normal(random);
    LeastSquares problem;
    problem.stride = static_cast<size_t>(tasks);
    double L = 0.0;
    for (int t = 0; t < tasks; ++t) {
        problem.designs.push_back(unitColumns(samples, features, random));
        problem.offsets.push_back(static_cast<size_t>(t));
        std::vector<double> b(static_cast<size_t>(samples));
        multiply(problem.designs.back(), truth.data(), static_cast<size_t>(t), problem.stride, b);
        for (double &e : b)
            e += 0.01 * normal(random);
        problem.responses.push_back(b);
        // The tasks share no variables, so the constant for the whole problem is the largest of
        // the tasks' own.
        L = std::max(L, lipschitz(problem.designs.back()));
    }
    // lambda_max: the dual norm of the gradient at 0, here the largest sum
    // over a feature's tasks of |A_t(:, j)' b_t|.
    std::vector<double> zero(static_cast<size_t>(calls.n) + static_cast<size_t>(calls.G), 0.0), g(zero.size());
    problem.gradient(zero, g);
    double lambdaMax = 0.0;
    for (int j = 0; j < features; ++j) {
        double s = 0.0;
        for (int t = 0; t < tasks; ++t)
            s += std::fabs(g[static_cast<size_t>(j * tasks + t)]);
        lambdaMax = std::max(lambdaMax, s);
    }
    calls.name = "boxclamp, " + withCommas(features) + " groups of " + std::to_string(tasks) +
                 " (multi-task, " + std::to_string(tasks) + " tasks)";
    // At lambda_max and above every coefficient is zero; a fifth of it lets some groups become
    // nonzero.
    solve(calls, problem, 0.2 * lambdaMax, L);
    return calls;
}

SolverCalls makeGroupLasso()
{
    std::mt19937_64 random(4620);
    std::normal_distribution<double> normal;
    std::uniform_int_distribution<int> size(3, 20);
    SolverCalls calls;
    calls.maxNorm = false;
    calls.groupStart.push_back(0);
    // Groups are added until at least 40000 variables are covered, so n ends between 40000 and
    // 40019.
    while (calls.groupStart.back() < 40000)
        calls.groupStart.push_back(calls.groupStart.back() + size(random));
    // groupStart has one entry more than there are groups, the last being n.
    calls.G = static_cast<int32_t>(calls.groupStart.size()) - 1;
    calls.n = calls.groupStart.back();
    for (int32_t i = 0; i < calls.n; ++i)
        calls.groupMembers.push_back(i);
    std::vector<double> truth(static_cast<size_t>(calls.n), 0.0);
    for (int32_t g = 0; g < calls.G; ++g) {
        // About one group in fifty is active, and then in all its members.
        if (random() % 50 != 0)
            continue;
        for (int32_t p = calls.groupStart[static_cast<size_t>(g)]; p < calls.groupStart[static_cast<size_t>(g) + 1]; ++p)
            truth[static_cast<size_t>(p)] = normal(random);
    }
    LeastSquares problem;
    problem.designs.push_back(unitColumns(300, calls.n, random));
    problem.offsets.push_back(0);
    std::vector<double> b(300);
    multiply(problem.designs[0], truth.data(), 0, 1, b);
    for (double &e : b)
        e += 0.01 * normal(random);
    problem.responses.push_back(b);
    std::vector<double> zero(static_cast<size_t>(calls.n) + static_cast<size_t>(calls.G), 0.0), g(zero.size());
    problem.gradient(zero, g);
    double lambdaMax = 0.0;
    for (int32_t group = 0; group < calls.G; ++group) {
        double s = 0.0;
        for (int32_t p = calls.groupStart[static_cast<size_t>(group)]; p < calls.groupStart[static_cast<size_t>(group) + 1]; ++p)
            s += g[static_cast<size_t>(p)] * g[static_cast<size_t>(p)];
        // The Euclidean norm is its own dual, so lambda_max is the largest norm of a group's
        // gradient at 0, where the max norm needs sums of magnitudes.
        lambdaMax = std::max(lambdaMax, std::sqrt(s));
    }
    calls.name = "ballshrink, " + withCommas(calls.G) + " groups of 3-20 (group lasso)";
    solve(calls, problem, 0.2 * lambdaMax, lipschitz(problem.designs[0]));
    return calls;
}

}  // namespace

const SolverCalls &multiTaskCalls(int tasks)
{
    static std::map<int, SolverCalls> made;
    auto found = made.find(tasks);
    // Looked up first, because the argument to emplace would run the whole solve even for a count
    // already present. References into a map stay valid as further counts are added.
    if (found == made.end())
        found = made.emplace(tasks, makeMultiTask(tasks)).first;
    return found->second;
}

const SolverCalls &groupLassoCalls()
{
    // Built on the first call, so a run that never asks for this workload does not pay for its
    // solve.
    static const SolverCalls made = makeGroupLasso();
    return made;
}

// Projects each recorded input of the phase again and sorts every group into one of three cases,
// whose shares add up to 1.
PhaseShares phaseShares(const SolverCalls &calls, Phase phase)
{
    PhaseShares shares{0.0, 0.0, 0.0, 0.0};
    const size_t size = static_cast<size_t>(calls.n) + static_cast<size_t>(calls.G);
    const conetools::GroupLayout shape{calls.n, calls.G, nullptr, calls.groupStart.data(), calls.groupMembers.data()};
    MaxNormWork work(conetools::largestGroup(shape));
    std::vector<double> y(size);
    double groups = 0.0, clippedGroups = 0.0;
    for (const std::vector<double> &x : calls.inputs[phase]) {
        project(calls, x, y, work);
        for (int32_t g = 0; g < calls.G; ++g) {
            const double t = x[static_cast<size_t>(calls.n + g)];
            const int32_t start = calls.groupStart[static_cast<size_t>(g)], end = calls.groupStart[static_cast<size_t>(g) + 1];
            double largest = 0.0, squares = 0.0;
            for (int32_t p = start; p < end; ++p) {
                const double v = x[static_cast<size_t>(calls.groupMembers[static_cast<size_t>(p)])];
                largest = std::max(largest, std::fabs(v));
                squares += v * v;
            }
            groups += 1.0;
            const double c = y[static_cast<size_t>(calls.n + g)];
            // Tested before the zero case, so a group already within its bound counts as inside
            // even when that bound is 0.
            if ((calls.maxNorm ? largest : std::sqrt(squares)) <= t) {
                shares.inside += 1.0;
            } else if (c == 0.0) {
                shares.zero += 1.0;
            } else {
                shares.clipped += 1.0;
                clippedGroups += 1.0;
                int32_t clipped = 0;
                for (int32_t p = start; p < end; ++p)
                    clipped += std::fabs(x[static_cast<size_t>(calls.groupMembers[static_cast<size_t>(p)])]) > c;
                // The fraction of members whose magnitude exceeds the new bound. For the max norm,
                // members 3 and 1 with t = 1 give c = 2, so one of two is clipped: 0.5.
                shares.clippedDepth += static_cast<double>(clipped) / (end - start);
            }
        }
    }
    shares.inside /= groups;
    shares.clipped /= groups;
    shares.zero /= groups;
    // Averaged over the clipped groups only, and 0 when there are none, which avoids 0 / 0.
    shares.clippedDepth = clippedGroups > 0.0 ? shares.clippedDepth / clippedGroups : 0.0;
    return shares;
}

}  // namespace bench
