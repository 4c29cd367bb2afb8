// solver_calls OUT_DIR: makes the solvers' calls (solver_calls.h), prints
// per phase how their groups come out, and writes them for the Octave
// comparison: OUT_DIR/index.txt, one line per workload (its file's name, the
// module, n, G, the inputs of each phase, its name), and per workload a file
// of int32 groupStart and groupMembers, then the phases' inputs as doubles,
// in this machine's byte order.
#include <cstdio>
#include <string>

#include "solver_calls.h"

namespace {

void write(const bench::SolverCalls &calls, const std::string &dir, const std::string &file, FILE *index)
{
    FILE *out = std::fopen((dir + "/" + file).c_str(), "wb");
    if (!out) {
        std::perror(file.c_str());
        return;
    }
    std::fwrite(calls.groupStart.data(), sizeof(int32_t), calls.groupStart.size(), out);
    std::fwrite(calls.groupMembers.data(), sizeof(int32_t), calls.groupMembers.size(), out);
    for (int phase = 0; phase < bench::phaseCount; ++phase)
        for (const std::vector<double> &x : calls.inputs[phase])
            std::fwrite(x.data(), sizeof(double), x.size(), out);
    std::fclose(out);
    std::fprintf(index, "%s %s %d %d %zu %zu %zu %s\n", file.c_str(), calls.maxNorm ? "boxclamp" : "ballshrink",
                 calls.n, calls.G, calls.inputs[0].size(), calls.inputs[1].size(), calls.inputs[2].size(),
                 calls.name.c_str());
}

void describe(const bench::SolverCalls &calls)
{
    std::printf("%s: residual %.1e after 1,000 iterations\n", calls.name.c_str(), calls.residual);
    for (int phase = 0; phase < bench::phaseCount; ++phase) {
        const bench::PhaseShares shares = bench::phaseShares(calls, static_cast<bench::Phase>(phase));
        std::printf("  %-20s inside %5.1f%%  %s %5.1f%%", bench::phaseNames[phase], 100 * shares.inside,
                    calls.maxNorm ? "clipping" : "scaled", 100 * shares.clipped);
        if (calls.maxNorm)
            std::printf(" (%5.1f%% of members)", 100 * shares.clippedDepth);
        std::printf("  zero %5.1f%%\n", 100 * shares.zero);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: solver_calls OUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    FILE *index = std::fopen((dir + "/index.txt").c_str(), "w");
    if (!index) {
        std::perror("index.txt");
        return 1;
    }
    for (int tasks : {10, 20, 50}) {
        const bench::SolverCalls &calls = bench::multiTaskCalls(tasks);
        describe(calls);
        write(calls, dir, "multitask" + std::to_string(tasks) + ".bin", index);
    }
    const bench::SolverCalls &lasso = bench::groupLassoCalls();
    describe(lasso);
    write(lasso, dir, "grouplasso.bin", index);
    std::fclose(index);
    return 0;
}
