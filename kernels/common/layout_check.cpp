// The layout check as one fast pass. Consecutive groups whose offsets do not
// go down own one unbroken range of positions, groupStart[a] up to
// groupStart[b] - 1 (a group whose offsets are equal owns none, and a group
// whose offsets go down owns none and starts a new range). So the check
// reads each such run's two ends once, and its member indices in one loop
// of packed compares, with no branch per group or per member.
#include "conetools/layout_check.h"

#include <string.h>

namespace conetools {

namespace {

typedef uint32_t Indices __attribute__((vector_size(16)));

// Whether every index in members[0 .. count-1] is below n (as unsigned
// values, so a negative index is out of range too). Eight at a time in two
// registers, so that the compares do not wait on one chain of ORs.
bool indicesBelow(const int32_t *members, int32_t count, int32_t n)
{
    const uint32_t limit = static_cast<uint32_t>(n);
    const Indices limits = {limit, limit, limit, limit};
    Indices outside0 = {0, 0, 0, 0}, outside1 = {0, 0, 0, 0};
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        Indices first, second;
        memcpy(&first, members + i, sizeof first);
        memcpy(&second, members + i + 4, sizeof second);
        outside0 |= reinterpret_cast<Indices>(first >= limits);
        outside1 |= reinterpret_cast<Indices>(second >= limits);
    }
    const Indices outside = outside0 | outside1;
    bool anyOutside = (outside[0] | outside[1] | outside[2] | outside[3]) != 0;
    for (; i < count; ++i)
        anyOutside |= static_cast<uint32_t>(members[i]) >= limit;
    return !anyOutside;
}

}  // namespace

LayoutCheck checkGroupLayout(const GroupLayout &layout, size_t memberPositions)
{
    const int32_t *groupStart = layout.groupStart;
    int64_t largest = 0;
    int32_t g = 0;
    while (g < layout.G) {
        if (groupStart[g + 1] < groupStart[g]) {
            ++g;  // owns no position
            continue;
        }
        int32_t h = g;
        for (; h < layout.G && groupStart[h + 1] >= groupStart[h]; ++h) {
            const int64_t size = static_cast<int64_t>(groupStart[h + 1]) - groupStart[h];
            largest = size > largest ? size : largest;
        }
        // Groups g .. h-1 own first .. end-1.
        const int32_t first = groupStart[g];
        const int32_t end = groupStart[h];
        if (end > first) {
            if (first < 0 || static_cast<size_t>(end) > memberPositions)
                return LayoutCheck{false, 0};
            if (!indicesBelow(layout.groupMembers + first, end - first, layout.n))
                return LayoutCheck{false, 0};
        }
        g = h;
    }
    return LayoutCheck{true, static_cast<int32_t>(largest)};
}

}  // namespace conetools
