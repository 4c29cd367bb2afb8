// A double's bits and back, for the code and the tests that must tell values
// apart that compare equal (+0 and -0) or never do (NaNs).
#ifndef CONETOOLS_BITS_H
#define CONETOOLS_BITS_H

#include <stdint.h>
#include <string.h>

namespace conetools {
namespace detail {

inline uint64_t bitsOf(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

inline double doubleOf(uint64_t bits)
{
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace detail
}  // namespace conetools

#endif
