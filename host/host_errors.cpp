/*
 * Builds an error identifier by value in a fixed buffer, without allocation.
 */
#include "host_errors.h"

ErrorIdentifier errorIdentifier(const char *module, const char *reason)
{
    ErrorIdentifier id;
    // Reserves the terminator's byte, so at most 63 characters are kept.
    const int capacity = static_cast<int>(sizeof id.text) - 1;
    int length = 0;
    for (const char *c = module; *c != '\0' && length < capacity; ++c)
        id.text[length++] = *c;
    if (length < capacity)
        id.text[length++] = ':';
    for (const char *c = reason; *c != '\0' && length < capacity; ++c)
        id.text[length++] = *c;
    id.text[length] = '\0';
    return id;
}
