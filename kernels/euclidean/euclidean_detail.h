// The Euclidean rule of one group with the scaling of its members left to
// the caller: the scalar rule scales one member at a time, the lane kernels
// several, with the same operations in the same order.
#ifndef CONETOOLS_EUCLIDEAN_DETAIL_H
#define CONETOOLS_EUCLIDEAN_DETAIL_H

#include <math.h>

#include "conetools/group_layout.h"
#include "../common/targets.h"
#include "../common/ordered_ops.h"

namespace conetools {
namespace detail {

// orderedAdd and orderedMul, VEX-encoded in code for the AVX targets (vex).
template <bool vex>
__attribute__((always_inline)) inline double orderedAddIn(double a, double b)
{
    return vex ? orderedAddVex(a, b) : orderedAdd(a, b);
}

template <bool vex>
__attribute__((always_inline)) inline double orderedMulIn(double a, double b)
{
    return vex ? orderedMulVex(a, b) : orderedMul(a, b);
}

// The squares of the members at positions first .. end-1 added to s in
// member order (s + x*x, s's NaN kept); a group's sum starts from +0.0.
// Given kept, their values are stored to kept[0 .. end-first-1] too.
template <bool vex = false>
__attribute__((always_inline)) inline double sumOfSquares(const GroupLayout &layout, int32_t first, int32_t end,
                                                          double s = 0.0, double *kept = nullptr)
{
#pragma GCC unroll 8
    for (int32_t p = first; p < end; ++p) {
        const double value = layout.x[layout.groupMembers[p]];
        if (kept)
            kept[p - first] = value;
        s = orderedAddIn<vex>(s, value * value);
    }
    return s;
}

// The rule for group g whose sum of squares is s. scale(first, end, c, norm)
// sets y[groupMembers[p]] = (c * x[...]) / norm for the positions
// first .. end-1 (product first, c's NaN kept).
// Always inlined, as is scale, so that a lane kernel's wide scaling lands in
// the function compiled for its width (GCC keeps a lambda's own body
// otherwise compiled for none, as under the sanitizers).
template <bool vex = false, typename Scale>
__attribute__((always_inline)) inline void projectEuclideanGroupFromSum(const GroupLayout &layout, int32_t g,
                                                                        double *y, double s, Scale scale)
{
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers;
    const int32_t first = layout.groupStart[g];
    const int32_t end = layout.groupStart[g + 1];

    const double norm = sqrt(s);
    const double t = x[layout.n + g];

    if (norm <= t) {
        for (int32_t p = first; p < end; ++p)
            y[members[p]] = x[members[p]];
        y[layout.n + g] = t;
        return;
    }

    const double c = orderedAddIn<vex>(norm, t) / 2;
    if (c < 0) {
        for (int32_t p = first; p < end; ++p)
            y[members[p]] = 0.0;
        y[layout.n + g] = 0.0;
        return;
    }

    scale(first, end, c, norm);
    y[layout.n + g] = c;
}

template <typename Scale>
__attribute__((always_inline)) inline void projectEuclideanGroupWith(const GroupLayout &layout, int32_t g, double *y,
                                                                     Scale scale)
{
    projectEuclideanGroupFromSum(layout, g, y, sumOfSquares(layout, layout.groupStart[g], layout.groupStart[g + 1]),
                                 scale);
}

// The scaling one member at a time.
template <bool vex = false>
inline void scaleMembers(const GroupLayout &layout, int32_t first, int32_t end, double c, double norm, double *y)
{
    for (int32_t p = first; p < end; ++p) {
        const int32_t m = layout.groupMembers[p];
        y[m] = orderedMulIn<vex>(c, layout.x[m]) / norm;
    }
}

// projectEuclideanGroups on the given target, which the processor must
// support (supported()); every target gives the same bits.
void projectEuclideanGroupsOn(Target target, const GroupLayout &layout, double *y);

}  // namespace detail
}  // namespace conetools

#endif
