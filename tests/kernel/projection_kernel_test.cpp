// The projection kernels on plain arrays, with no host: every successful
// boxclamp and ballshrink case of the shared table, plus the sort's own cases.
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../../kernels/max_norm/magnitude_sort.h"
#include "../../kernels/max_norm/documented_sort.h"
#include "../../kernels/max_norm/gathered_group.h"
#include "../../kernels/max_norm/max_norm_on_target.h"
#include "../../kernels/max_norm/sorting_networks.h"
#include "../../kernels/max_norm/level_search.h"
#include "../support/case_table.h"
#include "../support/max_norm_work.h"
#include "case_files.h"
#include "conetools/euclidean_rule.h"
#include "conetools/max_norm_rule.h"
#include "conetools/project_groups.h"

namespace {

using namespace conetools;
using detail::absolute;
using detail::partition;
using detail::quickSort;
using detail::searchLevels;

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
    for (const TableCase &entry : readCaseTable(caseFile("projection.cases"))) {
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
        // y has x's shape; the kernel writes its first column (y.size() values),
        // and the host the zeros of any further ones.
        ASSERT_EQ(expected.size(), x.size());
        for (size_t i = 0; i < y.size(); ++i)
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

// The level search skips the division where a level fails for certain;
// against a division at every level, with bounds set so that a level lands
// on the next magnitude or a few ulps beside it, at every scale (subnormal
// products, products that overflow, infinite and NaN magnitudes).
TEST(MaxNormSearch, SkippedDivisionsChangeNoLevel)
{
    std::mt19937_64 random(20261217);
    const double scales[] = {0x1p-1074, 0x1p-1060, 1e-310, 1.0, 3.0, 1e300, 0x1p1023};
    for (int trial = 0; trial < 20000; ++trial) {
        const double scale = scales[random() % (sizeof scales / sizeof scales[0])];
        const int32_t length = 1 + static_cast<int32_t>(random() % 12);
        std::vector<double> values;
        for (int32_t i = 0; i <= length; ++i)
            values.push_back(scale * static_cast<double>(1 + random() % 8));
        std::sort(values.begin(), values.end(), [](double a, double b) { return a > b; });
        if (random() % 8 == 0)
            values[random() % values.size()] = random() % 2 ? HUGE_VAL : std::nan("");
        // t puts level l's exact quotient on values[l + 1], then a few ulps
        // either way.
        const int32_t l = static_cast<int32_t>(random() % static_cast<uint64_t>(length));
        double sum = 0.0;
        for (int32_t i = 0; i <= l; ++i)
            sum = sum + values[static_cast<size_t>(i)];
        double t = values[static_cast<size_t>(l) + 1] * (l + 2) - sum;
        for (int step = static_cast<int>(random() % 9) - 4; step != 0; step += step > 0 ? -1 : 1)
            t = std::nextafter(t, step > 0 ? HUGE_VAL : -HUGE_VAL);

        double s = 0.0;
        detail::Level expected{false, 0.0, 0.0};
        for (int32_t i = 0; i < length; ++i) {
            s = s + values[static_cast<size_t>(i)];
            const double c = (t + s) / static_cast<double>(i + 2);
            if (c > 0 && c > values[static_cast<size_t>(i) + 1]) {
                expected = detail::Level{true, c, values[static_cast<size_t>(i)]};
                break;
            }
        }
        detail::Level found;
        searchLevels(t, length, values.data(), length + 1, 0.0, detail::Order::arranged, found);
        const std::string where = "trial " + std::to_string(trial);
        ASSERT_EQ(found.found, expected.found) << where;
        ASSERT_EQ(bitsOf(found.c), bitsOf(expected.c)) << where;
        ASSERT_EQ(bitsOf(found.cutoff), bitsOf(expected.cutoff)) << where;
    }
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

// Magnitudes at the ends of the range and around 1, for the sorts.
std::vector<double> magnitudeExtremes()
{
    return {0.0, 4.9e-324, DBL_MIN, 1.0, std::nextafter(1.0, 2.0), DBL_MAX, HUGE_VAL};
}

// The bitonic networks, on each target whose row says it has them, for 33
// to 64 magnitudes in eight registers and 65 to 128 in sixteen, against a
// comparison sort, bit for bit: ties, zeros, the extremes of the range, and
// counts that fill a register or leave places of the last one empty.
TEST(MaxNormSort, BitonicNetworkSortsInRegisters)
{
#if defined(CONETOOLS_BITONIC_NETWORK)
    std::mt19937_64 random(18);
    const std::vector<double> extremes = magnitudeExtremes();
    int sorted = 0;
    for (const detail::Target set : detail::buildTargets) {
        if (!detail::supported(set) || !detail::rowOf(set).hasBitonicNetwork)
            continue;
        for (int32_t count : {33, 40, 63, 64, 65, 72, 100, 127, 128}) {
            for (int style = 0; style < 3; ++style) {
                std::vector<double> values(detail::bitonicUpTo);  // the room the network may use
                for (int32_t i = 0; i < count; ++i)
                    values[static_cast<size_t>(i)] = style == 0 ? extremes[random() % extremes.size()]
                                                     : style == 1 ? static_cast<double>(random() % 5)
                                                                  : std::ldexp(1.0 + static_cast<double>(random() % 1000) * 1e-3,
                                                                               static_cast<int>(random() % 9) - 4);
                std::vector<double> expected(values.begin(), values.begin() + count);
                std::sort(expected.begin(), expected.end(), std::greater<double>());
                detail::sortBitonicOn(set, values.data(), count);
                for (int32_t i = 0; i < count; ++i) {
                    ASSERT_EQ(bitsOf(values[static_cast<size_t>(i)]), bitsOf(expected[static_cast<size_t>(i)]))
                        << "index " << i << " of " << count << ", style " << style << ", " << detail::nameOf(set);
                }
                ++sorted;
            }
        }
    }
    // A processor with AVX-512 sorts here; the emulated AVX-512 PC runs
    // this test on every machine.
    if (detail::supported(detail::Target::avx512)) {
        EXPECT_EQ(sorted, 27);
    }
#else
    GTEST_SKIP() << "this build has no bitonic network";
#endif
}

// The pass over a group's members on every target: their values, and the
// largest and smallest of their magnitudes, which a sort of them from the
// members takes as their range (the smallest only for a group left to the
// candidate search). Groups below and above the size searched as it is
// gathered: out of order; with a run in order first, whose level passes
// within it for the larger groups, so that the pass goes on checking the
// rest, and meets a zero, then a larger magnitude that stops it; or in order
// throughout, which the search settles. Zeros of either sign.
TEST(MaxNormGather, MembersAndTheRangeOfTheirMagnitudes)
{
    std::mt19937_64 random(23);
    int unsettledLarge = 0;  // groups searched as they were gathered, left to the candidate search
    std::normal_distribution<double> normal;
    for (int32_t k : {1, 5, 31, 32, 33, 100, 1001}) {
        for (int layoutStyle = 0; layoutStyle < 3; ++layoutStyle) {
            std::vector<double> x;
            for (int32_t i = 0; i < k; ++i) {
                const double magnitude = layoutStyle == 2 || (layoutStyle == 1 && i < k / 2)
                                             ? static_cast<double>(k - i)
                                         : layoutStyle == 1 && i == k / 2 + 3 ? 2.0 * k  // out of order
                                                                              : 1 + 0.001 * std::fabs(normal(random));
                const int32_t zeroAt = layoutStyle == 1 ? k / 2 + 1 : k - 1;
                x.push_back((random() % 2 == 0 ? -1 : 1) * (i == zeroAt ? 0.0 : magnitude));
            }
            std::shuffle(x.begin() + (layoutStyle == 0 ? 0 : k), x.end(), random);
            std::vector<int32_t> groupStart = {0, k}, groupMembers;
            for (int32_t i = 0; i < k; ++i)
                groupMembers.push_back(i);
            x.push_back(-1.0);  // bound
            const GroupLayout layout{k, 1, x.data(), groupStart.data(), groupMembers.data()};
            double least = HUGE_VAL, most = -HUGE_VAL;
            for (int32_t i = 0; i < k; ++i) {
                least = std::min(least, std::fabs(x[static_cast<size_t>(i)]));
                most = std::max(most, std::fabs(x[static_cast<size_t>(i)]));
            }
            for (const detail::Target set : detail::buildTargets) {
                if (!detail::supported(set))
                    continue;
                std::vector<double> memberValues(static_cast<size_t>(k));
                const detail::GatheredGroup group =
                    detail::gatherGroupOn(set, layout, 0, memberValues.data());
                const std::string what = "k = " + std::to_string(k) + ", layout " + std::to_string(layoutStyle) +
                                         ", " + detail::nameOf(set);
                for (int32_t p = 0; p < k; ++p)
                    ASSERT_EQ(bitsOf(memberValues[static_cast<size_t>(p)]),
                              bitsOf(x[static_cast<size_t>(groupMembers[static_cast<size_t>(p)])]))
                        << what;
                if (!group.searched) {
                    EXPECT_EQ(bitsOf(group.smallest), bitsOf(least)) << what;
                    unsettledLarge += k >= detail::searchWhileGatheringFrom;
                }
                EXPECT_EQ(bitsOf(group.largest), bitsOf(most)) << what;
            }
        }
    }
    EXPECT_GT(unsettledLarge, 0);
}

// The linear sort of magnitudes against a comparison sort, bit for bit: the
// extremes of the range, ties, values that differ only in one byte (which
// decides one pass, while the passes over shared bytes are skipped), and
// values that share the key's bits, alone or in long runs; each also told
// its range, and read from signed member values.
TEST(MaxNormSort, MagnitudesSortByTheirBits)
{
    std::mt19937_64 random(17);
    const std::vector<double> extremes = magnitudeExtremes();
    std::vector<std::vector<double>> cases = {{}, {3.0}, extremes, {2.0, 2.0, 2.0}};
    for (int byte = 0; byte < 8; ++byte) {
        std::vector<double> values;
        // Below the sign bit: magnitudes only.
        const uint64_t digits = byte == 7 ? 128 : 256;
        for (int i = 0; i < 300; ++i)
            values.push_back(detail::doubleOf(0x3ff0000000000000ULL ^ ((random() % digits) << (8 * byte))));
        cases.push_back(values);
    }
    std::vector<double> mixed;
    for (int i = 0; i < 3000; ++i) {
        const double nearOne = 1.0 + 0.001 * static_cast<double>(random() % 1000);
        mixed.push_back(i % 3 == 0 ? extremes[random() % extremes.size()]
                                   : std::ldexp(nearOne, static_cast<int>(random() % 40) - 20));
    }
    cases.push_back(mixed);
    cases.push_back(std::vector<double>(mixed.begin(), mixed.begin() + 63));  // sorted by insertion
    // Nearly equal, as near a converged level: the key's bits tell them apart.
    std::normal_distribution<double> normal;
    std::vector<double> nearlyEqual;
    for (int i = 0; i < 1000; ++i)
        nearlyEqual.push_back(1 + 0.001 * std::fabs(normal(random)));
    cases.push_back(nearlyEqual);
    // The same, few enough for digits of six bits, and an odd count.
    cases.push_back(std::vector<double>(nearlyEqual.begin(), nearlyEqual.begin() + 101));
    // Pairs an ulp apart, which share their key: put in order after it.
    std::vector<double> pairs;
    for (int i = 0; i < 100; ++i) {
        const double value = 1 + static_cast<double>(random() % 100) * 0x1p-20;
        pairs.push_back(value);
        pairs.push_back(std::nextafter(value, 2.0));
    }
    cases.push_back(pairs);
    // Clusters far apart, so that each shares one key: the long ones are
    // sorted on their own, the short ones by insertion; the long one comes
    // first, so that the ties run out of their budget there.
    std::vector<double> clusters = {DBL_MAX, 0.0};
    const int clusterSizes[] = {600, 40, 20, 3};
    for (int cluster = 0; cluster < 4; ++cluster)
        for (int i = 0; i < clusterSizes[cluster]; ++i)
            clusters.push_back(std::ldexp(nearlyEqual[static_cast<size_t>(i)], -10 * cluster));
    std::shuffle(clusters.begin(), clusters.end(), random);
    cases.push_back(clusters);
    for (const std::vector<double> &input : cases) {
        std::vector<double> values = input, spare(input.size()), expected = input;
        std::sort(expected.begin(), expected.end(), std::greater<double>());
        detail::sortMagnitudesDescending(values.data(), static_cast<int32_t>(values.size()), spare.data());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(bitsOf(values[i]), bitsOf(expected[i])) << "index " << i << " of " << values.size();
        // The same, told the range.
        if (input.empty())
            continue;
        values = input;
        detail::sortMagnitudesInRange(values.data(), static_cast<int32_t>(values.size()), spare.data(),
                                      expected.back(), expected.front());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(bitsOf(values[i]), bitsOf(expected[i])) << "index " << i << " of " << values.size() << ", in range";
        // The same, read from member values of either sign into values.
        std::vector<double> members = input;
        for (double &member : members)
            if (random() % 2 == 0)
                member = -member;
        std::fill(values.begin(), values.end(), -1.0);
        detail::sortMemberMagnitudes(members.data(), static_cast<int32_t>(members.size()), values.data(), spare.data(),
                                     expected.back(), expected.front());
        for (size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(bitsOf(values[i]), bitsOf(expected[i])) << "index " << i << " of " << values.size() << ", from members";
    }
}

}  // namespace
