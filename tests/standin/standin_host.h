// A small host of our own that implements the module-facing operations of
// host/mex_api.h, for tests and for linking the cross-builds. It keeps every
// array's data between guard bytes, tracks mxCalloc storage and created
// arrays, and turns mexErrMsgTxt into a return from standinCall with the
// message, the way a real host ends the call.
//
// The functions below are the test-facing side: plain C, so that a runner in
// another binary (a DLL's host, a 32-bit program) can drive it.
#ifndef HOST_STANDIN_STANDIN_HOST_H
#define HOST_STANDIN_STANDIN_HOST_H

#include <stddef.h>
#include <stdint.h>

#include "../../host/mex_api.h"

#if defined(_WIN32) && defined(STANDIN_BUILDING)
#define STANDIN_API __declspec(dllexport)
#elif defined(_WIN32)
#define STANDIN_API __declspec(dllimport)
#else
#define STANDIN_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*MexEntry)(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// className is a host class name ("double", "int32", "single", "logical",
// "char", ...). Dimensions are 64-bit so that a test can model a host with
// wider dimensions: one above 2^31 - 1 reads as -1 through mxGetDimensions_700
// and as it is through mxGetDimensions_730.
STANDIN_API mxArray *standinCreateArray(const char *className, int ndim, const int64_t *dims, int isComplex,
                                        int isSparse);
// A real double rows x columns array whose zero-filled storage takes only
// address space until written, for histories of many gigabytes; no guard
// bytes watch it. Null when the address space cannot hold it.
STANDIN_API mxArray *standinCreateReservedArray(int64_t rows, int64_t columns);
STANDIN_API void standinDestroyArray(mxArray *array);
STANDIN_API void *standinRealData(mxArray *array);
STANDIN_API void *standinImagData(mxArray *array);
STANDIN_API size_t standinByteCount(const mxArray *array);
STANDIN_API int standinDimensionCount(const mxArray *array);
STANDIN_API int64_t standinDimension(const mxArray *array, int d);
STANDIN_API const char *standinClassName(const mxArray *array);
// Models storage that a host had to copy before handing it out.
STANDIN_API void standinSetWritesReachCaller(mxArray *array, int reaches);

// How an error ends a call: by default a jump straight back to standinCall;
// when unwind is set, a C++ exception that unwinds through the module's
// frames, as a host may do, which needs the module's unwind tables.
STANDIN_API void standinEndCallsByUnwinding(int unwind);

// Runs one call. Returns 0 when the entry returned, 1 when it raised an error.
// Arrays the entry created stay with the caller (through plhs) on success and
// are released by the host on failure, as is any storage left from mxCalloc.
STANDIN_API int standinCall(MexEntry entry, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);
STANDIN_API const char *standinErrorIdentifier(void);
STANDIN_API const char *standinErrorMessage(void);
// During the last call: mxCalloc blocks and arrays created, and mxCalloc
// blocks still live when it ended.
STANDIN_API int standinCallAllocations(void);
STANDIN_API int standinCallCreations(void);
STANDIN_API int standinLeakedAllocations(void);
// Host-contract violations seen so far (guard bytes overwritten, a pointer
// freed that mxCalloc did not give, a created array freed), and their log.
STANDIN_API int standinFaults(void);
STANDIN_API const char *standinFaultLog(void);
STANDIN_API void standinResetFaults(void);

// Used by the stand-in libmex to end the active call.
HOST_NORETURN STANDIN_API void standinRaise(const char *identifier, const char *message);

#ifdef __cplusplus
}
#endif

#endif
