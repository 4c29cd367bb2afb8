// The max-norm rule's whole per-group code, gather to write-back, written
// once and compiled once per target (for_each_target.h, from
// max_norm_targets.cpp): the steps whose form depends on the target, then
// the rest, which calls them and nothing of another target. Each file
// includes the headers it uses and says which of these it follows.
#include "steps.h"
#include "gather.h"
#include "candidates.h"
#include "group.h"
