// Fuzz target for one module's entry (FUZZ_MODULE names it), driven through
// the stand-in host with inputs decoded from the fuzzer's bytes. Every run
// checks: no write outside an array and no bad free (the host's guards, and
// the sanitizers), no scratch left live; a failed call changed no input and
// took no memory; a successful projection set y with the shape of x and equal,
// bit for bit, to the kernel run on the same inputs with the documented sort,
// and so did the whole-call kernel on every target.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"
#include "../../kernels/euclidean/euclidean_detail.h"
#include "../../kernels/max_norm/max_norm_on_target.h"
#include "../standin/standin_host.h"
#include "../support/max_norm_work.h"
#include "../support/entry_call.h"
#include "fuzz_input.h"

namespace {

const std::string module = FUZZ_MODULE;

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "%s fuzz: %s\n", module.c_str(), what.c_str());
    std::abort();
}

// The layout of inputs that passed the entry's checks.
conetools::GroupLayout layoutOf(const std::vector<mxArray *> &inputs)
{
    const int32_t G = static_cast<int32_t>(standinDimension(inputs[1], 0)) - 1;
    const int32_t n = static_cast<int32_t>(standinDimension(inputs[0], 0)) - G;
    return conetools::GroupLayout{n, G, static_cast<const double *>(standinRealData(inputs[0])),
                                  static_cast<const int32_t *>(standinRealData(inputs[1])),
                                  static_cast<const int32_t *>(standinRealData(inputs[2]))};
}

// What the documented steps give for the layout.
std::vector<double> documentedProjection(const conetools::GroupLayout &layout)
{
    std::vector<double> y(static_cast<size_t>(layout.n + layout.G));
    if (module == "boxclamp") {
        MaxNormWork work(layout);
        const conetools::MaxNormScratch scratch = work.scratch();
        conetools::projectGroups(layout, y.data(), [&](const conetools::GroupLayout &l, int32_t g, double *out) {
            conetools::projectMaxNormGroupSorted(l, g, out, scratch);
        });
    } else {
        conetools::projectGroups(layout, y.data(), conetools::projectEuclideanGroup);
    }
    return y;
}

// What the whole-call kernel gives on a target.
std::vector<double> projectionOn(conetools::detail::Target set, const conetools::GroupLayout &layout)
{
    std::vector<double> y(static_cast<size_t>(layout.n + layout.G));
    if (module == "boxclamp") {
        MaxNormWork work(layout);
        conetools::detail::projectMaxNormGroupsOn(set, layout, y.data(), work.scratch());
    } else {
        conetools::detail::projectEuclideanGroupsOn(set, layout, y.data());
    }
    return y;
}

bool sameBits(const std::vector<double> &a, const double *b)
{
    return a.empty() || std::memcmp(a.data(), b, a.size() * sizeof(double)) == 0;
}

// One call of the entry on the decoded inputs, with every check; a
// projection that succeeded also runs on every target.
void checkCall(const std::vector<CaseArgument> &arguments)
{
    // pairstash writes its histories, the third and fourth inputs, in place.
    const std::vector<std::string> written =
        module == "pairstash" ? std::vector<std::string>{"input2", "input3"} : std::vector<std::string>{};
    EntryCall call(arguments);
    const std::string problem = call.run(module, mexFunction, 1, written);
    if (!problem.empty())
        fail(problem);
    if (call.failed) {
        const std::string identifier = standinErrorIdentifier();
        if (identifier.compare(0, module.size() + 1, module + ":") != 0 &&
            std::strcmp(standinErrorMessage(), "lbfgs_end must be int32") != 0)
            fail("unexpected error " + identifier + ": " + standinErrorMessage());
    } else if (module != "pairstash") {
        const conetools::GroupLayout layout = layoutOf(call.inputs);
        const std::vector<double> expected = documentedProjection(layout);
        if (!sameBits(expected, static_cast<const double *>(standinRealData(call.output))))
            fail("y differs from the documented steps'");
        for (const conetools::detail::Target target : conetools::detail::buildTargets) {
            if (conetools::detail::supported(target) && !sameBits(expected, projectionOn(target, layout).data()))
                fail(std::string("the kernel on ") + conetools::detail::nameOf(target) + " differs from the documented steps");
        }
    }
}

}  // namespace

// The projections run once on every target the processor has.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    checkCall(decodeFuzzInput(data, size));
    return 0;
}
