// Where the max-norm rule keeps a group's values in its scratch
// (MaxNormScratch): the sizes maxNormScratchSize adds beyond the group, and
// the placement of the member values within a page.
#ifndef CONETOOLS_SCRATCH_LAYOUT_H
#define CONETOOLS_SCRATCH_LAYOUT_H

#include <stddef.h>
#include <stdint.h>

#include "conetools/max_norm_rule.h"

namespace conetools {
namespace detail {

// Room past a group's magnitudes that the sorting network of a few
// candidates fills with -inf, so that it runs without branches on their
// count; it sorts up to this many.
constexpr int32_t networkSize = 16;

// A page, in bytes and in doubles.
constexpr uintptr_t pageBytes = 4096;
constexpr size_t pageDoubles = pageBytes / sizeof(double);

// The scratch with memberValues moved forward, by less than the page of
// room maxNormScratchSize adds, to the same place within a page as y at
// group g's first member. A group's values are read back from memberValues
// in member order while y is written at its members: where those lie in
// order just past the values' place within a page, the processor takes each
// read for one that may depend on the writes just made and holds it.
inline MaxNormScratch placedLike(const MaxNormScratch &scratch, const GroupLayout &layout, int32_t g,
                                 const double *y)
{
    if (groupSize(layout, g) == 0)
        return scratch;
    const uintptr_t first = reinterpret_cast<uintptr_t>(y + layout.groupMembers[layout.groupStart[g]]);
    const uintptr_t offset = (first - reinterpret_cast<uintptr_t>(scratch.memberValues)) % pageBytes;
    if (offset % sizeof(double) != 0)
        return scratch;
    return MaxNormScratch{scratch.memberValues + offset / sizeof(double), scratch.magnitudes};
}

}  // namespace detail
}  // namespace conetools

#endif
