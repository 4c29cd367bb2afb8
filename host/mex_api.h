// Host operations that the modules call, declared from the host interface
// they are written against: an opaque array handle, errors that end the
// call, and dimensions in one of two widths. The legacy interface (the _700
// names) gives 32-bit signed dimensions; the current one (the _730 names)
// gives size_t dimensions. Entries read dimensions only through
// host_sizes.h, whose one source picks the interface at build time. Every
// build links these names against a host: the real host, our stand-in
// (tests and cross-builds), or, for Octave, the thin adapter that maps them
// onto Octave's own interface.
#ifndef HOST_MEX_API_H
#define HOST_MEX_API_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
#define HOST_NORETURN [[noreturn]]
#else
#define HOST_NORETURN _Noreturn
#endif

// What a module exports: on Windows a module-definition file names the
// exports; elsewhere the builds hide everything else.
#if defined(_WIN32)
#define HOST_MODULE_EXPORT
#else
#define HOST_MODULE_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

// A host-owned array; modules only ever hold pointers to it.
typedef struct mxArray_tag mxArray;

// Dimensions of the legacy interface are 32-bit signed. A host whose own
// dimensions are wider reports a dimension that does not fit as -1, which
// every entry rejects before it uses the value.
typedef int32_t mwSize;

// Class number of double arrays and the real complexity flag, as passed to
// mxCreateNumericArray_700 and _730.
enum { mxDOUBLE_CLASS = 6 };
enum { mxREAL = 0 };

// The interface words a host knows, as mexfilerequiredapiversion stores
// them: none given (a module built without a release option), separate
// real and imaginary storage with 32-bit sizes, the last separate-complex
// interface (size_t sizes, the _730 names: what our current builds speak),
// and interleaved complex storage.
#define HOST_INTERFACE_UNSTATED 0x00000000u
#define HOST_INTERFACE_SEPARATE_COMPLEX_32 0x07000000u
#define HOST_INTERFACE_LAST_SEPARATE_COMPLEX 0x07300000u
#define HOST_INTERFACE_INTERLEAVED_COMPLEX 0x08000000u

// The entry every module exports.
HOST_MODULE_EXPORT void mexFunction(int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[]);

// Start of the array's own (real) elements, writable.
double *mxGetPr(const mxArray *array);
// The dimension vector; it has mxGetNumberOfDimensions_700 entries, at least 2.
const mwSize *mxGetDimensions_700(const mxArray *array);
mwSize mxGetNumberOfDimensions_700(const mxArray *array);
// Number of elements, the product of all dimensions.
size_t mxGetNumberOfElements(const mxArray *array);
// A new zero-filled array; never returns when the host cannot make it.
mxArray *mxCreateNumericArray_700(mwSize ndim, const mwSize *dims, int classId, int complexity);

// The same three operations on the current interface, with size_t
// dimensions; a host that speaks it reports every dimension as it is.
const size_t *mxGetDimensions_730(const mxArray *array);
size_t mxGetNumberOfDimensions_730(const mxArray *array);
mxArray *mxCreateNumericArray_730(size_t ndim, const size_t *dims, int classId, int complexity);

// Exported by modules built for the current interface; the host calls it
// before the first call to learn which interface the module speaks (its
// interface word) and which release built it, in the host's hex form
// (0x2017b).
HOST_MODULE_EXPORT void mexfilerequiredapiversion(unsigned int *built_by_rel, unsigned int *target_api_ver);
// Host-managed storage that the module frees before it returns.
void *mxCalloc(size_t count, size_t elementSize);
void mxFree(void *pointer);
double mxGetScalar(const mxArray *array);
bool mxIsClass(const mxArray *array, const char *className);
bool mxIsDouble(const mxArray *array);
bool mxIsSparse(const mxArray *array);
bool mxIsComplex(const mxArray *array);
bool mxIsNumeric(const mxArray *array);
bool mxIsLogical(const mxArray *array);
bool mxIsChar(const mxArray *array);
// End the call with an error; neither returns.
HOST_NORETURN void mexErrMsgTxt(const char *message);
HOST_NORETURN void mexErrMsgIdAndTxt(const char *identifier, const char *format, ...);

// Whether the storage that mxGetPr gave for this array is the caller's own,
// so that an in-place write reaches the caller. A host may hand a module a
// private copy (for instance of a lazily stored value); writing into that
// would be lost. Provided by the host adapter, not imported from the host.
bool hostWritesReachCaller(const mxArray *array);

#ifdef __cplusplus
}
#endif

#endif
