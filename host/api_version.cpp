// Tells a host that speaks the current interface which one this module was
// built for: the last separate-complex interface, separate real and
// imaginary storage with size_t dimensions (the _730 names), and the release
// whose interface it follows. Only our own builds compile this file: a
// host's own module compiler supplies its own.
#include "mex_api.h"

void mexfilerequiredapiversion(unsigned int *built_by_rel, unsigned int *target_api_ver)
{
    *built_by_rel = 0x2017b;
    *target_api_ver = HOST_INTERFACE_LAST_SEPARATE_COMPLEX;
}
