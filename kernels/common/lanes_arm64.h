// The lane primitives of the 64-bit ARM target (NEON, two lanes), complete
// for it and under the names lanes_x86.h gives the x86 targets: sums and
// products in their written operand order, the larger and smaller of two
// lanes, square roots, the lanes' sign bits, and the lane masks behind one
// set of operations. Included through lane_primitives.h.
//
// NEON's own maximum and minimum do not select as a > b ? a : b (they
// return a NaN where either is one), and where both operands of an addition
// are NaN its choice differs from x86's (a signalling NaN wins); so each
// form here states its selection explicitly, and gives what the scalar
// code gives on this architecture (ordered_ops.h, double_selections.h).
#ifndef CONETOOLS_LANES_ARM64_H
#define CONETOOLS_LANES_ARM64_H

#include <stdint.h>

#include "lane_vectors.h"

#if defined(CONETOOLS_LANES_ARM64)

#include <arm_neon.h>

namespace conetools {
namespace detail {

typedef Lanes<2>::Vector Pair;
typedef Lanes<2>::Mask PairMask;

inline float64x2_t neonOf(const Pair &a)
{
    return (float64x2_t)a;
}

inline uint64x2_t neonOf(const PairMask &a)
{
    return (uint64x2_t)a;
}

// result = mask ? a : b, bit by bit.
inline Pair selectBits(const PairMask &mask, const Pair &a, const Pair &b)
{
    return (Pair)vbslq_f64(neonOf(mask), neonOf(a), neonOf(b));
}

// The lanes of a that hold a NaN.
inline PairMask unorderedPair(const Pair &a)
{
    return (PairMask)vmvnq_u32((uint32x4_t)vceqq_f64(neonOf(a), neonOf(a)));
}

// a's lanes that hold a NaN, quieted, and result's elsewhere.
inline Pair firstNaNOr(const Pair &a, const Pair &result)
{
    const Pair quiet = (Pair)vorrq_u64(neonOf((PairMask)a), vdupq_n_u64(0x0008000000000000ull));
    return selectBits(unorderedPair(a), quiet, result);
}

// a = a + b and a = a * b with a's NaN, quieted, whenever a is NaN (the
// vector forms of orderedAdd and orderedMul): otherwise only b can be NaN,
// and the instruction's result is the same whichever order the compiler
// gives its operands.
inline void orderedAddLanes(Pair &a, const Pair &b)
{
    a = firstNaNOr(a, (Pair)vaddq_f64(neonOf(a), neonOf(b)));
}

inline void orderedMulLanes(Pair &a, const Pair &b)
{
    a = firstNaNOr(a, (Pair)vmulq_f64(neonOf(a), neonOf(b)));
}

// a = a > b ? a : b and a = a < b ? a : b: a comparison and a selection.
inline void keepLarger(Pair &a, const Pair &b)
{
    a = selectBits((PairMask)vcgtq_f64(neonOf(a), neonOf(b)), a, b);
}

inline void keepSmaller(Pair &a, const Pair &b)
{
    a = selectBits((PairMask)vcltq_f64(neonOf(a), neonOf(b)), a, b);
}

// Correctly rounded, as the scalar sqrt.
inline void sqrtInLanes(Pair &a)
{
    a = (Pair)vsqrtq_f64(neonOf(a));
}

// Lane i's sign bit as bit i: for a comparison's mask, which lanes hold.
inline int laneSigns(const PairMask &a)
{
    const uint64x2_t signs = vshrq_n_u64(neonOf(a), 63);
    return static_cast<int>(vgetq_lane_u64(signs, 0) | (vgetq_lane_u64(signs, 1) << 1));
}

// NEON registers have no upper halves that scalar code would wait on.
inline void clearUpperHalves() {}

// The lane masks behind the operations of lanes_x86.h's LaneMasks: a mask
// is a vector of all-ones or all-zero lanes, what a comparison gives.
template <int W>
struct LaneMasks;
template <>
struct LaneMasks<2> {
    typedef Pair Vector;
    typedef PairMask Mask;
    static Mask greater(const Vector &a, const Vector &b) { return (Mask)vcgtq_f64(neonOf(a), neonOf(b)); }
    static Mask atLeast(const Vector &a, const Vector &b) { return (Mask)vcgeq_f64(neonOf(a), neonOf(b)); }
    static Mask negative(const Vector &a) { return (Mask)vcltq_f64(neonOf(a), vdupq_n_f64(0.0)); }
    static Mask unordered(const Vector &a) { return unorderedPair(a); }
    static bool any(const Mask &mask) { return laneSigns(mask) != 0; }
    static bool all(const Mask &mask) { return laneSigns(mask) == 3; }
    static void select(Vector &result, const Mask &mask, const Vector &a, const Vector &b)
    {
        result = selectBits(mask, a, b);
    }
    // Flips value's sign bit where mask is set.
    static void flipSign(Vector &value, const Mask &mask)
    {
        value = (Vector)((Mask)value ^ (mask & (Mask{} + (-0x7fffffffffffffffLL - 1))));
    }
    // Keeps value where mask is set and clears all its bits elsewhere.
    static void keepOnly(Vector &value, const Mask &mask) { value = (Vector)((Mask)value & mask); }
    // Writes the lanes where mask is set to target[0 ..], in lane order, and
    // returns how many; it may write two places. Placed one at a time
    // without branches.
    static int compressStore(double *target, const Vector &value, const Mask &mask)
    {
        const int keptLanes = laneSigns(mask);
        target[0] = value[0];
        target[keptLanes & 1] = value[1];
        return (keptLanes & 1) + (keptLanes >> 1);
    }
};

}  // namespace detail
}  // namespace conetools

#endif

#endif
