// The targets the kernels and the every-target tests take are those the
// build and processor have: a detector that missed AVX-512 or AVX2 would
// leave that target untested and unused with every test still passing.
// Compared with the compiler's own reading of the processor. And the rows
// of the targets say what their bodies rely on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../kernels/common/targets.h"
#include "../support/every_target.h"

namespace {

using conetools::detail::buildTargets;
using conetools::detail::nameOf;
using conetools::detail::rowOf;
using conetools::detail::supported;
using conetools::detail::Target;

// The targets the kernels' own detector reports, by name.
std::vector<std::string> supportedTargets()
{
    std::vector<std::string> names;
    for (const Target target : buildTargets) {
        if (supported(target))
            names.push_back(nameOf(target));
    }
    return names;
}

TEST(Targets, SupportedAsTheProcessorReports)
{
    EXPECT_EQ(supportedTargets(), targetsTheProcessorHas());
}

// Where the processor's targets are known beforehand (the emulated AVX-512
// PC names all three in CONETOOLS_EXPECT_TARGETS, the arm64 run "neon"),
// the tests must see them all: otherwise the targets they lack would go
// untested there too.
TEST(Targets, TheProcessorHasTheTargetsItIsKnownToHave)
{
    const char *known = std::getenv("CONETOOLS_EXPECT_TARGETS");
    if (known == nullptr)
        GTEST_SKIP() << "no targets named for this processor";
    std::vector<std::string> names;
    std::istringstream words(known);
    for (std::string name; words >> name;)
        names.push_back(name);
    EXPECT_EQ(targetsTheProcessorHas(), names);
    EXPECT_EQ(supportedTargets(), names);
}

// The first target of a build runs wherever the build does, and the
// widest a call takes is the last the processor supports.
TEST(Targets, TheFirstRunsEverywhereAndCallsTakeTheWidest)
{
    EXPECT_TRUE(supported(buildTargets[0]));
    Target widest = buildTargets[0];
    for (const Target target : buildTargets)
        if (supported(target))
            widest = target;
    EXPECT_EQ(nameOf(conetools::detail::widestTarget()), std::string(nameOf(widest)));
}

// A build's targets are of its architecture, and the bitonic network and
// the blocks of 17 to 32 members need the lanes they are written for.
TEST(Targets, RowsFitTheirArchitectureAndLanes)
{
    for (const Target target : buildTargets) {
        const conetools::detail::TargetRow &row = rowOf(target);
#if defined(CONETOOLS_LANES_X86)
        EXPECT_EQ(row.architecture, conetools::detail::Architecture::x86) << row.name;
#elif defined(CONETOOLS_LANES_ARM64)
        EXPECT_EQ(row.architecture, conetools::detail::Architecture::arm64) << row.name;
#else
        EXPECT_EQ(row.lanes, 0) << row.name;
#endif
        if (row.hasBitonicNetwork) {
            EXPECT_EQ(row.lanes, 8) << row.name;
        }
        if (row.maxNormBlockGroupLimit > 16) {
            EXPECT_GE(row.maxNormBlockLanes, 4) << row.name;
        }
        EXPECT_LE(row.euclideanBlockLanes, row.lanes) << row.name;
        EXPECT_LE(row.maxNormGatherLanes, row.lanes) << row.name;
    }
}

}  // namespace
