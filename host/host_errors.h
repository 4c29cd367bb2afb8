// Raising argument errors through the host. Identifiers read
// "<module>:<reason>" so that callers can catch them by module and cause; the
// text names the argument, and the host puts the function's name before it
// when it reports the error. Formatting is left to the host, which keeps
// modules free of any C runtime call.
#ifndef HOST_HOST_ERRORS_H
#define HOST_HOST_ERRORS_H

#include "mex_api.h"

// Holds "<module>:<reason>", truncated to fit.
struct ErrorIdentifier {
    char text[64];
};

ErrorIdentifier errorIdentifier(const char *module, const char *reason);

// Raises the error with identifier "<module>:<reason>".
#define raiseArgumentError(module, reason, ...) \
    mexErrMsgIdAndTxt(errorIdentifier(module, reason).text, __VA_ARGS__)

#endif
