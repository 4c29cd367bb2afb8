// Sorts magnitudes that hold no NaN into non-increasing order in time linear
// in their count (under a dozen by insertion): for the candidate search's
// candidates beyond a network's few, and for the stretches without a NaN of
// a group that holds one.
#ifndef CONETOOLS_MAGNITUDE_SORT_H
#define CONETOOLS_MAGNITUDE_SORT_H

#include <stdint.h>

namespace conetools {
namespace detail {

// Sorts values[0 .. count-1] (sign bits clear, as fabs leaves them; no NaN)
// into non-increasing order, using spare[0 .. count-1] as room.
void sortMagnitudesDescending(double *values, int32_t count, double *spare);

// The same, for a caller that knows the least and the most of them, which
// the sort would otherwise find in a pass of its own.
void sortMagnitudesInRange(double *values, int32_t count, double *spare, double least, double most);

// The magnitudes of memberValues[0 .. count-1] (no NaN among them), whose
// least and most are known, sorted into values[0 .. count-1]: what copying
// them out and sorting them in range gives, without the copy.
void sortMemberMagnitudes(const double *memberValues, int32_t count, double *values, double *spare, double least,
                          double most);

}  // namespace detail
}  // namespace conetools

#endif
