#include "magnitude_heap.h"

namespace conetools {
namespace detail {

namespace {

// Moves values[position] down until neither child is larger. Iterative, so
// the depth never grows with the group.
void siftDown(double *values, int32_t count, int32_t position)
{
    const double moving = values[position];
    for (;;) {
        int32_t child = 2 * position + 1;
        if (child >= count)
            break;
        // The larger child by arithmetic, not a branch: which one it is is
        // as good as random, and a mispredicted branch costs more.
        if (child + 1 < count)
            child += values[child + 1] > values[child];
        if (!(values[child] > moving))
            break;
        values[position] = values[child];
        position = child;
    }
    values[position] = moving;
}

}  // namespace

void buildMagnitudeHeap(double *values, int32_t count)
{
    for (int32_t position = count / 2 - 1; position >= 0; --position)
        siftDown(values, count, position);
}

double popLargestMagnitude(double *values, int32_t &count)
{
    const double largest = values[0];
    --count;
    if (count > 0) {
        values[0] = values[count];
        siftDown(values, count, 0);
    }
    return largest;
}

}  // namespace detail
}  // namespace conetools
