// Generated calls for the lane tests: up to 40 groups whose sizes come in
// runs (so that blocks of every width form and break), members drawn at
// random from up to 60 variables (so they overlap and repeat) or laid out
// as slices, and a bound for each group chosen from its members' values. Seeded by the caller, so a failure
// reproduces.
#ifndef TESTS_SUPPORT_GENERATED_CALL_H
#define TESTS_SUPPORT_GENERATED_CALL_H

#include <random>
#include <vector>

#include "conetools/project_groups.h"

struct GeneratedCall {
    std::vector<double> x;  // the n variables, then the G bounds
    std::vector<int32_t> groupStart, groupMembers;

    conetools::GroupLayout layout() const
    {
        const int32_t G = static_cast<int32_t>(groupStart.size()) - 1;
        return conetools::GroupLayout{static_cast<int32_t>(x.size()) - G, G, x.data(), groupStart.data(),
                                      groupMembers.data()};
    }
};

// value() gives each variable; a run of groups keeps its size from sizes for
// about six groups; bound(values, random) gives a group's bound from its
// members' values, in member order. Members are drawn at random, or, in one
// call of three, laid out as consecutive slices of the variables from a
// random first one, as solvers lay out their groups; in half of those one
// member is then redrawn, so that the slices break somewhere.
template <typename Value, typename Bound>
GeneratedCall generateCall(std::mt19937_64 &random, const std::vector<int32_t> &sizes, Value value, Bound bound)
{
    GeneratedCall call;
    const bool slices = random() % 3 == 0;
    const int32_t G = std::uniform_int_distribution<int32_t>(0, 40)(random);
    int32_t size = sizes[random() % sizes.size()];
    call.groupStart.push_back(0);
    for (int32_t g = 0; g < G; ++g) {
        if (random() % 6 == 0)
            size = sizes[random() % sizes.size()];
        call.groupStart.push_back(call.groupStart.back() + size);
    }
    const int32_t positions = call.groupStart.back();
    const int32_t first = std::uniform_int_distribution<int32_t>(0, 5)(random);
    const int32_t n = slices ? first + positions + std::uniform_int_distribution<int32_t>(1, 3)(random)
                             : std::uniform_int_distribution<int32_t>(1, 60)(random);
    for (int32_t i = 0; i < n; ++i)
        call.x.push_back(value());
    for (int32_t p = 0; p < positions; ++p)
        call.groupMembers.push_back(slices ? first + p : static_cast<int32_t>(random() % n));
    if (slices && positions > 0 && random() % 2 == 0)
        call.groupMembers[random() % positions] = static_cast<int32_t>(random() % n);
    std::vector<double> bounds;
    for (int32_t g = 0; g < G; ++g) {
        std::vector<double> values;
        for (int32_t p = call.groupStart[g]; p < call.groupStart[g + 1]; ++p)
            values.push_back(call.x[call.groupMembers[p]]);
        bounds.push_back(bound(values, random));
    }
    call.x.insert(call.x.end(), bounds.begin(), bounds.end());
    return call;
}

#endif
