// Turning table arguments into stand-in host arrays, and taking a copy of an
// array's bytes to see whether a call changed it.
#ifndef TESTS_SUPPORT_STANDIN_INPUTS_H
#define TESTS_SUPPORT_STANDIN_INPUTS_H

#include <vector>

#include "../standin/standin_host.h"
#include "case_table.h"

// Values are converted to the argument's class the way a host converts them:
// integers round and saturate, NaN becomes 0. A complex array gets imaginary
// parts of 1; a copied one reports that writes would not reach the caller.
mxArray *makeStandinArray(const CaseArgument &argument);

// Real and imaginary bytes of the array.
std::vector<unsigned char> snapshot(mxArray *array);

#endif
