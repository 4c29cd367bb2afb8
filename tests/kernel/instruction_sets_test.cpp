// The paths the kernels and the every-path tests take are those the processor
// has: a detector that missed AVX-512 or AVX2 would leave that path untested
// and unused with every test still passing. Compared with the compiler's own
// reading of the processor.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "../../kernels/common/instruction_sets.h"
#include "../support/every_path.h"

namespace {

using conetools::detail::InstructionSet;
using conetools::detail::supported;

TEST(InstructionSets, SupportedAsTheProcessorReports)
{
    EXPECT_TRUE(supported(InstructionSet::sse2));
#if CONETOOLS_LANES
    __builtin_cpu_init();
    EXPECT_EQ(supported(InstructionSet::avx2), __builtin_cpu_supports("avx2") != 0);
    EXPECT_EQ(supported(InstructionSet::avx512),
              __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512vl") != 0);
#else
    EXPECT_FALSE(supported(InstructionSet::avx2));
    EXPECT_FALSE(supported(InstructionSet::avx512));
#endif
}

// Where the processor's targets are known beforehand (the emulated AVX-512
// PC names all three in CONETOOLS_EXPECT_TARGETS), the tests must see them
// all: otherwise the paths they lack would go untested there too.
TEST(InstructionSets, TheProcessorHasTheTargetsItIsKnownToHave)
{
    const char *known = std::getenv("CONETOOLS_EXPECT_TARGETS");
    if (known == nullptr)
        GTEST_SKIP() << "no targets named for this processor";
    std::vector<std::string> names;
    std::istringstream words(known);
    for (std::string name; words >> name;)
        names.push_back(name);
    EXPECT_EQ(targetsTheProcessorHas(), names);
    std::vector<std::string> supportedNames;
    for (const conetools::detail::InstructionSetTarget &target : conetools::detail::instructionSetTargets) {
        if (supported(target.set))
            supportedNames.push_back(target.name);
    }
    EXPECT_EQ(supportedNames, names);
}

}  // namespace
