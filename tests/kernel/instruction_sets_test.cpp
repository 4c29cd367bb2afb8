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

using conetools::detail::InstructionSetTarget;
using conetools::detail::instructionSetTargets;
using conetools::detail::supported;

// The targets the kernels' own detector reports, by name.
std::vector<std::string> supportedTargets()
{
    std::vector<std::string> names;
    for (const InstructionSetTarget &target : instructionSetTargets) {
        if (supported(target.set))
            names.push_back(target.name);
    }
    return names;
}

TEST(InstructionSets, SupportedAsTheProcessorReports)
{
    EXPECT_EQ(supportedTargets(), targetsTheProcessorHas());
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
    EXPECT_EQ(supportedTargets(), names);
}

}  // namespace
