// The paths the kernels and the every-path tests take are those the processor
// has: a detector that missed AVX-512 or AVX2 would leave that path untested
// and unused with every test still passing. Compared with the compiler's own
// reading of the processor.
#include <gtest/gtest.h>

#include "../../kernels/common/instruction_sets.h"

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

}  // namespace
