// The projection kernels on plain arrays, with no host: every successful
// boxclamp and ballshrink case of the shared table, plus the sort's own cases.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cmath>
#include <vector>

#include "../../projection/max_norm_detail.h"
#include "../support/case_table.h"
#include "../support/max_norm_work.h"
#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"

namespace {

using namespace conetools;
using detail::absolute;
using detail::partition;
using detail::quickSort;

std::vector<int32_t> asInt32(const CaseArgument &argument)
{
    std::vector<int32_t> values;
    for (const CaseValue &value : argument.values)
        values.push_back(static_cast<int32_t>(value.value));
    return values;
}

TEST(ProjectionKernel, SharedTable)
{
    int ran = 0;
    for (const TableCase &entry : readCaseTable(CASES_DIR "/projection.cases")) {
        if (entry.expectsError)
            continue;
        SCOPED_TRACE(entry.source + " " + entry.module + ": " + entry.name);
        const std::vector<double> x = valuesOf(entry.arguments[0]);
        const std::vector<int32_t> groupStart = asInt32(entry.arguments[1]);
        const std::vector<int32_t> groupMembers = asInt32(entry.arguments[2]);
        GroupLayout layout;
        layout.G = static_cast<int32_t>(entry.arguments[1].dims[0]) - 1;
        layout.n = static_cast<int32_t>(entry.arguments[0].dims[0]) - layout.G;
        layout.x = x.data();
        layout.groupStart = groupStart.data();
        layout.groupMembers = groupMembers.data();
        // Exactly n + G: entries past them belong to the host (a second column of x).
        std::vector<double> y(static_cast<size_t>(layout.n + layout.G), 0.0);
        if (entry.module == "boxclamp") {
            MaxNormWork work(layout);
            const MaxNormScratch scratch = work.scratch();
            projectGroups(layout, y.data(), [&](const GroupLayout &l, int32_t g, double *out) {
                projectMaxNormGroup(l, g, out, scratch);
            });
        } else {
            projectGroups(layout, y.data(), projectEuclideanGroup);
        }
        const std::vector<CaseValue> &expected = entry.expectations.at(0).values;
        for (size_t i = 0; i < expected.size() && i < y.size(); ++i)
            EXPECT_TRUE(sameBits(expected[i], y[i])) << "y[" << i << "] = " << describe(y[i]);
        ++ran;
    }
    EXPECT_GT(ran, 40);
}

// Offsets may lie anywhere in the 32-bit range, so a group's size is
// counted without overflow (the fuzzer found one).
TEST(ProjectionKernel, GroupSizesFromFarApartOffsets)
{
    const int32_t groupStart[] = {206, INT32_MIN, INT32_MAX, 5};
    const GroupLayout layout{0, 3, nullptr, groupStart, nullptr};
    EXPECT_EQ(groupSize(layout, 0), 0);
    EXPECT_EQ(groupSize(layout, 1), INT32_MAX);
    EXPECT_EQ(groupSize(layout, 2), 0);
    EXPECT_EQ(largestGroup(layout), INT32_MAX);
}

struct SortCase {
    std::vector<double> input;
    int32_t partitionIndex;
    std::vector<double> afterPartition;
    std::vector<double> sorted;
};

TEST(MaxNormSort, PartitionAndQuickSort)
{
    const double nan = std::nan("");
    const std::vector<SortCase> cases = {
        {{1, 3, 2, 0}, 2, {2, 3, 1, 0}, {3, 2, 1, 0}},
        {{2, 2, 2}, 2, {2, 2, 2}, {2, 2, 2}},
        {{5, 4, 1, 0}, 0, {5, 4, 1, 0}, {5, 4, 1, 0}},
        // A NaN stops both scans; the arrangement decides the levels tried.
        {{nan, 5, 0}, 1, {0, nan, 5}, {0, nan, 5}},
        {{nan, 5, 0.5, 0}, 2, {0.5, 0, nan, 5}, {0.5, 0, nan, 5}},
        {{5, 0.5, nan, 0}, 1, {nan, 5, 0.5, 0}, {nan, 5, 0.5, 0}},
    };
    for (const SortCase &c : cases) {
        std::vector<double> values = c.input;
        const int32_t hi = static_cast<int32_t>(values.size()) - 1;
        EXPECT_EQ(partition(values.data(), 0, hi), c.partitionIndex);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(bitsOf(values[i]), bitsOf(c.afterPartition[i])) << "after partition, index " << i;
        values = c.input;
        quickSort(values.data(), 0, hi);
        for (size_t i = 0; i < values.size(); ++i)
            EXPECT_EQ(bitsOf(values[i]), bitsOf(c.sorted[i])) << "after quickSort, index " << i;
    }
}

TEST(MaxNormSort, AbsoluteKeepsNegativeZero)
{
    EXPECT_EQ(bitsOf(absolute(-0.0)), bitsOf(-0.0));
    EXPECT_EQ(absolute(-3.5), 3.5);
    EXPECT_TRUE(std::isnan(absolute(std::nan(""))));
}

// Ordered and equal magnitudes make every partition lopsided; the sort must
// still run within a small stack (recursing only into the smaller side).
void *sortLopsided(void *)
{
    const int32_t count = 20000;
    std::vector<double> descending(count), equal(count, 2.0);
    for (int32_t i = 0; i < count; ++i)
        descending[static_cast<size_t>(i)] = count - i;
    quickSort(descending.data(), 0, count - 1);
    quickSort(equal.data(), 0, count - 1);
    std::vector<double> ascending(descending.rbegin(), descending.rend());
    quickSort(ascending.data(), 0, count - 1);
    bool ordered = true;
    for (int32_t i = 1; i < count; ++i)
        ordered = ordered && descending[static_cast<size_t>(i - 1)] > descending[static_cast<size_t>(i)] &&
                  ascending[static_cast<size_t>(i - 1)] > ascending[static_cast<size_t>(i)];
    static int success;
    return ordered ? &success : nullptr;
}

TEST(MaxNormSort, LopsidedInputsFitASmallStack)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, sortLopsided, nullptr), 0);
    void *result = nullptr;
    pthread_join(thread, &result);
    pthread_attr_destroy(&attributes);
    EXPECT_NE(result, nullptr);
}

}  // namespace
