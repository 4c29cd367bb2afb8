/* The C library functions that the kernels call, declared for the macOS
   bundles, which compile without any C library's headers (there is no macOS
   SDK here) and take these from the system library. */
#ifndef CONETOOLS_FREESTANDING_STRING_H
#define CONETOOLS_FREESTANDING_STRING_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

void *memcpy(void *destination, const void *source, size_t bytes);
void *memmove(void *destination, const void *source, size_t bytes);
void *memset(void *destination, int value, size_t bytes);

#ifdef __cplusplus
}
#endif

#endif
