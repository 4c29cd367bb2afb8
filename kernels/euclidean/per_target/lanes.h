// Compiled once per target (body.h). ballshrink's lane forms: a block of
// equal groups side by side, and a large group scaled a register at a time.
#include <math.h>
#include <stdint.h>
#include <string.h>

#include "conetools/group_layout.h"
#include "../../common/lane_gathers.h"
#include "../../common/lane_primitives.h"
#include "../../common/lane_writes.h"
#include "../../common/project_in_blocks.h"
#include "../../common/targets.h"
#include "../euclidean_detail.h"

#ifndef CONETOOLS_TARGET_INCLUDES_ONLY

#if CONETOOLS_LANES

// Groups g .. g + W - 1, each of K members (1 <= K <= laneGroupLimit),
// their members gathered into values. ballshrink's blocks look for no
// runs (projectBlocksOf, body.h), so they are written at their indices.
template <int W, int K>
__attribute__((always_inline)) inline void projectBlock(const GroupLayout &layout, int32_t g,
                                                        const typename Lanes<W>::Vector (&values)[K], double *y)
{
    typedef typename Lanes<W>::Vector Vector;
    const double *x = layout.x;

    Vector s = {};
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j)
        orderedAddLanes(s, values[j] * values[j]);
    Vector norm = s;
    sqrtInLanes(norm);
    Vector t;
    memcpy(&t, x + layout.n + g, sizeof t);

    const Vector zero = {};
    Vector c = norm;
    orderedAddLanes(c, t);
    c = c / 2.0;
    const auto inside = norm <= t;
    const auto negative = c < zero;
    Vector results[K];
#pragma GCC unroll 16
    for (int j = 0; j < K; ++j) {
        Vector scaled = c;
        orderedMulLanes(scaled, values[j]);
        scaled = scaled / norm;
        results[j] = inside ? values[j] : (negative ? zero : scaled);
    }
    const Vector bound = inside ? t : (negative ? zero : c);
    writeLanes(layout, g, results, bound, y, false);
}

// Members of a large group whose values are kept when its sum is found
// ahead, so that its scaling reads them in order, a register at a time,
// rather than at their indices again; members past these are read again.
constexpr int32_t keptLimit = 1024;

// The sum of squares of a group, found ahead while the group before it was
// scaled, and the values of its first members (a multiple of the width);
// group is -1 when there is none. Two buffers: the scaling reads one while
// the next group's values go to the other.
struct SumAhead {
    int32_t group = -1;
    double sum = 0.0;
    int32_t kept = 0;   // values[side][0 .. kept-1] hold members 0 .. kept-1 of group
    int side = 0;
    double values[2][keptLimit];
};

// A group the lanes do not take: the scalar rule, with its members scaled W
// at a time (c * x, then / norm, in every lane as in the scalar rule), so
// that the divisions of a large group overlap. The sum of squares stays one
// chain in member order; a chain waits on each addition, so the next
// group's chain runs within this group's scaling when that group has a
// register's width of members or more (and so comes here next, unless a
// block of equal groups starts with it, which leaves the sum unused), and
// ahead carries it over.
// Its scalar sums and products are the VEX-encoded forms (ordered_ops.h),
// which do not wait on the wide registers' upper halves.
template <int W>
__attribute__((always_inline)) inline void projectGroupScaledInLanes(const GroupLayout &layout, int32_t g, double *y,
                                                                     SumAhead &ahead)
{
    typedef typename Lanes<W>::Vector Vector;
    constexpr bool vex = traits.scalarEncoding == ScalarEncoding::vex;
    const int32_t *members = layout.groupMembers;
    const bool summed = ahead.group == g;
    const double s = summed ? ahead.sum : sumOfSquares<vex>(layout, layout.groupStart[g], layout.groupStart[g + 1]);
    const int32_t kept = summed ? ahead.kept : 0;
    const double *keptValues = ahead.values[ahead.side];
    double *nextValues = ahead.values[1 - ahead.side];
    ahead.group = -1;
    projectEuclideanGroupFromSum<vex>(layout, g, y, s, [&](int32_t first, int32_t end, double c, double norm)
                                                            __attribute__((always_inline)) {
        const bool sumNext = g + 1 < layout.G && groupSize(layout, g + 1) >= W;
        const int32_t qFirst = sumNext ? layout.groupStart[g + 1] : 0;
        int32_t q = qFirst;
        const int32_t qEnd = sumNext ? layout.groupStart[g + 2] : 0;
        double next = 0.0;
        const Vector levels = Vector{} + c;
        const Vector norms = Vector{} + norm;
        const auto scaleRegister = [&](int32_t p, const Vector &values) __attribute__((always_inline)) {
            Vector scaled = levels;
            orderedMulLanes(scaled, values);
            scaled = scaled / norms;
            storeLanes(y, members + p, scaled, MakeIndexSequence<W / 2>());
        };
        int32_t p = first;
        // While this group's values are kept (never more than it has) and
        // the next group's are summed and kept, a step takes no branch.
        int32_t steady = kept < qEnd - qFirst ? kept : qEnd - qFirst;
        steady -= steady % W;
        for (; p < first + steady; p += W, q += W) {
            Vector values;
            memcpy(&values, keptValues + (p - first), sizeof values);
            scaleRegister(p, values);
            next = sumOfSquares<vex>(layout, q, q + W, next, nextValues + (q - qFirst));
        }
        for (; p + W <= end; p += W) {
            Vector values;
            if (p - first < kept)
                memcpy(&values, keptValues + (p - first), sizeof values);
            else
                gatherPositions(values, layout.x, members, p, MakeIndexSequence<W>());
            scaleRegister(p, values);
            if (q + W <= qEnd) {
                next = sumOfSquares<vex>(layout, q, q + W, next,
                                          q - qFirst + W <= keptLimit ? nextValues + (q - qFirst) : nullptr);
                q += W;
            }
        }
        scaleMembers<vex>(layout, p, end, c, norm, y);
        if (sumNext) {
            const int32_t nextKept = q - qFirst < keptLimit ? q - qFirst : keptLimit;
            ahead.group = g + 1;
            ahead.sum = sumOfSquares<vex>(layout, q, qEnd, next);
            ahead.kept = nextKept;
            ahead.side = 1 - ahead.side;
        }
    });
}

#endif

#define CONETOOLS_EUCLIDEAN_LANES
#endif
