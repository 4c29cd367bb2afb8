// All groups of a ballshrink call, several side by side: consecutive groups
// of equal size (up to laneGroupLimit members) go into one vector register
// per member position, a group per lane, 2 (SSE2), 4 (AVX2) or 8 (AVX-512)
// at once. Each lane computes exactly what projectEuclideanGroup computes:
// the squares summed in member order from +0.0, a correctly rounded sqrt,
// c = (norm + t) / 2, each member (c * x) / norm, with the operands of every
// sum and product in the written order, as the scalar rule keeps them
// (ordered_ops.h); IEEE operations give the same bits in any lane. Results are written back group by group in
// ascending order, so a variable in several groups keeps the later group's
// value, as with one group at a time. Other groups take the scalar rule.
#include <math.h>
#include <string.h>

#include <utility>

#include "conetools/euclidean_rule.h"
#include "conetools/project_groups.h"
#include "instruction_sets.h"

namespace conetools {

namespace {

#if CONETOOLS_LANES

// Largest group the lanes take: the member values of a block stay in
// registers and a small buffer.
constexpr int32_t laneGroupLimit = 16;

template <int W>
struct Lanes;
template <>
struct Lanes<2> {
    typedef double Vector __attribute__((vector_size(16)));
};
template <>
struct Lanes<4> {
    typedef double Vector __attribute__((vector_size(32)));
};
template <>
struct Lanes<8> {
    typedef double Vector __attribute__((vector_size(64)));
};

// a = a + b and a = a * b, a's NaN kept when both are NaN: the vector forms
// of orderedAdd and orderedMul. By reference, so that no wide vector crosses
// a call; they are always inlined into the function of their width.
template <typename Vector>
__attribute__((always_inline)) inline void addInOrder(Vector &a, const Vector &b)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("addpd %1, %0" : "+x"(a) : "x"(b));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vaddpd %1, %0, %0" : "+x"(a) : "x"(b));
    else
        __asm__("vaddpd %1, %0, %0" : "+v"(a) : "v"(b));
}

template <typename Vector>
__attribute__((always_inline)) inline void mulInOrder(Vector &a, const Vector &b)
{
    if constexpr (sizeof(Vector) == 16)
        __asm__("mulpd %1, %0" : "+x"(a) : "x"(b));
    else if constexpr (sizeof(Vector) == 32)
        __asm__("vmulpd %1, %0, %0" : "+x"(a) : "x"(b));
    else
        __asm__("vmulpd %1, %0, %0" : "+v"(a) : "v"(b));
}

// Member j of each of the W groups, one per lane, built from scalar loads
// (a wide load of values just stored one by one would stall).
template <typename Vector, size_t... lane>
__attribute__((always_inline)) inline void gatherMember(Vector &value, const double *x, const int32_t *members,
                                                        const int32_t *start, int32_t j, std::index_sequence<lane...>)
{
    value = Vector{x[members[start[lane] + j]]...};
}

inline int32_t groupSize(const GroupLayout &layout, int32_t g)
{
    const int32_t size = layout.groupStart[g + 1] - layout.groupStart[g];
    return size > 0 ? size : 0;
}

// Groups g .. g + W - 1, each of k members (1 <= k <= laneGroupLimit).
template <int W>
__attribute__((always_inline)) inline void projectBlock(const GroupLayout &layout, int32_t g, int32_t k, double *y)
{
    typedef typename Lanes<W>::Vector Vector;
    const double *x = layout.x;
    const int32_t *members = layout.groupMembers;
    const int32_t *start = layout.groupStart + g;

    Vector values[laneGroupLimit];
    Vector s = {};
    for (int32_t j = 0; j < k; ++j) {
        gatherMember(values[j], x, members, start, j, std::make_index_sequence<W>());
        addInOrder(s, values[j] * values[j]);
    }
    Vector norm;
    for (int i = 0; i < W; ++i)
        norm[i] = sqrt(s[i]);  // one per group, as in the scalar rule
    Vector t;
    memcpy(&t, x + layout.n + g, sizeof t);

    const Vector zero = {};
    Vector c = norm;
    addInOrder(c, t);
    c = c / 2.0;
    const auto inside = norm <= t;
    const auto negative = c < zero;
    double results[laneGroupLimit][W];
    for (int32_t j = 0; j < k; ++j) {
        Vector scaled = c;
        mulInOrder(scaled, values[j]);
        scaled = scaled / norm;
        const Vector result = inside ? values[j] : (negative ? zero : scaled);
        memcpy(results[j], &result, sizeof result);
    }
    const Vector bound = inside ? t : (negative ? zero : c);
    for (int i = 0; i < W; ++i) {
        for (int32_t j = 0; j < k; ++j)
            y[members[start[i] + j]] = results[j][i];
        y[layout.n + g + i] = bound[i];
    }
}

template <int W>
__attribute__((always_inline)) inline void projectAll(const GroupLayout &layout, double *y)
{
    for (int32_t i = 0; i < layout.n; ++i)
        y[i] = layout.x[i];
    int32_t g = 0;
    while (g < layout.G) {
        const int32_t k = groupSize(layout, g);
        bool block = k >= 1 && k <= laneGroupLimit && g + W <= layout.G;
        for (int i = 1; block && i < W; ++i)
            block = groupSize(layout, g + i) == k;
        if (block) {
            projectBlock<W>(layout, g, k, y);
            g += W;
        } else {
            projectEuclideanGroup(layout, g, y);
            ++g;
        }
    }
}

__attribute__((target("avx512f"))) void projectWithAvx512(const GroupLayout &layout, double *y)
{
    projectAll<8>(layout, y);
}

__attribute__((target("avx2"))) void projectWithAvx2(const GroupLayout &layout, double *y)
{
    projectAll<4>(layout, y);
}

void projectWithSse2(const GroupLayout &layout, double *y)
{
    projectAll<2>(layout, y);
}

#endif

}  // namespace

void projectEuclideanGroups(const GroupLayout &layout, double *y)
{
#if CONETOOLS_LANES
    switch (detail::activeInstructionSet()) {
    case detail::InstructionSet::avx512: projectWithAvx512(layout, y); return;
    case detail::InstructionSet::avx2: projectWithAvx2(layout, y); return;
    case detail::InstructionSet::sse2: projectWithSse2(layout, y); return;
    }
#endif
    projectGroups(layout, y, projectEuclideanGroup);
}

}  // namespace conetools
