// The max-norm rule's whole per-group code, gather to write-back, written
// once and compiled once per instruction-set target: max_norm_targets.cpp
// includes this folder inside each target's namespace, after the target's
// steps, with CONETOOLS_TARGET_LANES, the attributes of a function that uses
// the target's registers, and CONETOOLS_TARGET_SCALAR, those of the rest
// (max_norm_targets.cpp says why they differ). The steps, the only code
// that differs between targets:
//   gatherRest(x, members, first, memberValues, group): reads the members
//     at members[first .. group.k - 1] into memberValues and adds them to
//     group, as gatherMembers does (gathered_group.h);
//   keepAbove(source, n, threshold, target, count, summary): as
//     keepAboveInOrder (compaction.h);
//   clamp(layout, g, y, memberValues, c): clamps group g's members to
//     [-c, c] and sets its bound to c, a clip whose cutoff exceeds c (8 in
//     the argument of max_norm_rule.h);
//   hasSortFew, sortFew(values, count): whether the target has a network
//     for sortFewAbove < count <= sortFewUpTo magnitudes without NaN, and
//     the network, which sorts them into non-increasing order, using values
//     up to place sortFewUpTo as room (sortBitonic, sorting_networks.h);
//   blockLanes: the lanes of a block of equal groups (block_projection.h).
// Every header these files use is included before the namespace opens, so
// the files here include nothing else and have no guards. Nothing here
// calls code of another target or asks which target runs.
#include "gather.h"
#include "candidates.h"
#include "group.h"
