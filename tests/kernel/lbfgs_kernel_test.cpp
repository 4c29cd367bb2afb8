// insertCorrectionPair on plain arrays: every successful case of the shared
// table, and one buffer passed as both histories.
#include <gtest/gtest.h>

#include <vector>

#include "../support/case_table.h"
#include "case_files.h"
#include "conetools/correction_pair.h"

using conetools::insertCorrectionPair;

namespace {

// The kernel writes into the history vectors in place, so comparing them whole afterwards checks
// the inserted column and also that every other entry kept its bits.
TEST(CorrectionPairKernel, SharedTable)
{
    int ran = 0;
    for (const TableCase &entry : readCaseTable(caseFile("pairstash.cases"))) {
        if (entry.expectsError)
            continue;
        SCOPED_TRACE(entry.source + " " + entry.name);
        const std::vector<double> vecA = valuesOf(*entry.argument("vecA"));
        const std::vector<double> vecB = valuesOf(*entry.argument("vecB"));
        std::vector<double> histA = valuesOf(*entry.argument("histA"));
        std::vector<double> histB = valuesOf(*entry.argument("histB"));
        // The first dimension of histA is the column length m; lbfgs_end counts columns from 1.
        const int32_t m = static_cast<int32_t>(entry.argument("histA")->dims[0]);
        const int32_t lbfgsEnd = static_cast<int32_t>(entry.argument("lbfgs_end")->values[0].value);
        insertCorrectionPair(vecA.data(), vecB.data(), histA.data(), histB.data(), m, lbfgsEnd);
        for (const CaseExpectation &expectation : entry.expectations) {
            const std::vector<double> &actual = expectation.target == "histA" ? histA : histB;
            // Stops before the loop below could index past the shorter of the two vectors.
            ASSERT_EQ(actual.size(), expectation.values.size());
            for (size_t i = 0; i < actual.size(); ++i)
                EXPECT_TRUE(sameBits(expectation.values[i], actual[i]))
                    << expectation.target << "[" << i << "] = " << describe(actual[i]);
        }
        ++ran;
    }
    // Without this, a table that yielded no usable cases would pass with nothing compared.
    EXPECT_GT(ran, 10);
}

TEST(CorrectionPairKernel, OneBufferAsBothHistoriesHoldsVecA)
{
    const double vecA[] = {1, 2, 3};
    const double vecB[] = {4, 5, 6};
    // Four columns of three. Column 3 starts at (3 - 1) * 3 = 6, so both vectors land on entries 6
    // to 8, and vecA remains because it is written last.
    std::vector<double> history(12, 0.0);
    insertCorrectionPair(vecA, vecB, history.data(), history.data(), 3, 3);
    const std::vector<double> expected = {0, 0, 0, 0, 0, 0, 1, 2, 3, 0, 0, 0};
    EXPECT_EQ(history, expected);
}

}  // namespace

namespace {

// Row by row, histB before histA: what every overlap of the four ranges must
// give, whichever way the kernel copies.
void referenceInsert(const double *vecA, const double *vecB, double *histA, double *histB, int32_t m,
                     int32_t lbfgsEnd)
{
    for (int32_t k = 0; k < m; ++k) {
        // Each store may change what a later row reads, so neither the row order nor the order of
        // these two stores can be swapped when the ranges overlap.
        histB[(lbfgsEnd - 1) * m + k] = vecB[k];
        histA[(lbfgsEnd - 1) * m + k] = vecA[k];
    }
}

TEST(CorrectionPairKernel, VectorsInsideTheHistoryCopyRowByRow)
{
    // vecA and vecB taken from the history itself, overlapping the written
    // column or not.
    for (int offset = 0; offset < 9; ++offset) {
        // Column 2 covers entries 3 to 5. At offset 2, row 0 copies the 3 from entry 2 into entry
        // 3, which row 1 then reads, so the column becomes 3, 3, 3; a copy through a temporary
        // would give 3, 4, 5.
        std::vector<double> expected(12), actual(12);
        for (int i = 0; i < 12; ++i)
            expected[i] = actual[i] = i + 1;
        // The second history has its own buffer, and its source at offset 2 overlaps the written
        // column on every pass.
        std::vector<double> otherExpected(expected), otherActual(actual);
        referenceInsert(expected.data() + offset, otherExpected.data() + 2, expected.data(), otherExpected.data(), 3,
                        2);
        insertCorrectionPair(actual.data() + offset, otherActual.data() + 2, actual.data(), otherActual.data(), 3, 2);
        EXPECT_EQ(actual, expected) << "vecA at offset " << offset;
        EXPECT_EQ(otherActual, otherExpected) << "vecA at offset " << offset;
    }
}

}  // namespace
