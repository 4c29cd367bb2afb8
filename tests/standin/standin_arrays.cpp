// The stand-in host's arrays, allocator and call driver (our libmx).
#include "standin_host.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

// Plays the host for module tests: it makes arrays, runs a module's entry as one call and records
// what went wrong. Everything shares the one HostState that host() returns. A test builds inputs
// with the standinCreate functions and hands them to standinCall; the entry comes back in through
// the mx functions, which list their blocks and new arrays in that state. An error leaves through
// endCall and lands in standinCall again, which checks guards, counts leaks and frees leftovers.
// Error texts and counts must be read before the next call resets them, while faults add up until
// standinResetFaults.
struct mxArray_tag {
    std::string className;
    std::vector<int64_t> dims;
    std::vector<int32_t> narrowedDims;  // what mxGetDimensions_700 reports
    std::vector<size_t> sizeDims;       // what mxGetDimensions_730 reports
    size_t elementSize;
    size_t count;
    unsigned char *real = nullptr;  // count * elementSize bytes between guards
    unsigned char *imag = nullptr;  // same, or null for a real array
    bool sparse = false;
    // Only a flag that hostWritesReachCaller passes on to the module; setting it changes nothing
    // about the storage.
    bool writesReachCaller = true;
    bool reserved = false;  // address space only, no guards (standinCreateReservedArray)
};

namespace {

// Guard bytes catch writes outside an array in plain builds. Under
// AddressSanitizer there are none, so that it sees every access, reads too,
// outside the exact storage.
#if defined(__SANITIZE_ADDRESS__)
#define STANDIN_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STANDIN_SANITIZED 1
#endif
#endif
#ifdef STANDIN_SANITIZED
// With zero guard bytes the guard loops and fills do nothing, so the same code serves both kinds
// of build.
const size_t guardBytes = 0;
#else
const size_t guardBytes = 64;
#endif
const unsigned char guardPattern = 0xA5;

// Thrown to end a call when the host unwinds the module's frames.
struct CallEnded {};

// One live mxCalloc allocation, kept so that mxFree can recognise the pointer and the guards can
// be checked against the exact size.
struct CallocBlock {
    // This is the address the module was given, just past the leading guard, so it is released
    // with guardedFree and not with free.
    unsigned char *start;  // guard, then bytes, then guard
    size_t bytes;
};

struct HostState {
    std::vector<mxArray *> arrays;        // every live array, inputs and outputs
    std::vector<CallocBlock> blocks;      // live mxCalloc storage
    // On failure standinCall releases these; on success they belong to whoever receives the
    // outputs and stay in arrays until destroyed.
    std::vector<mxArray *> createdInCall; // arrays made by the running entry
    bool inCall = false;
    bool endByUnwinding = false;
    // Filled by setjmp in standinCall and usable only while that frame is running, which is why
    // endCall tests inCall first.
    std::jmp_buf callEnd;
    std::string errorIdentifier;
    std::string errorMessage;
    int callAllocations = 0;
    int callCreations = 0;
    int leakedAllocations = 0;
    int faults = 0;
    std::string faultLog;
};

// The state is built on first use, so it does not depend on the order in which static objects are
// initialised. It has no lock and holds one call at a time: a nested standinCall would overwrite
// callEnd and the counters.
HostState &host()
{
    static HostState state;
    return state;
}

// Records a breach and carries on, so one call can report several; the log gets one line for each.
void fault(const std::string &what)
{
    HostState &state = host();
    ++state.faults;
    state.faultLog += what;
    state.faultLog += '\n';
}

// Returns the address after the leading guard, with the bytes zeroed, or null when malloc fails.
// With 64-byte guards, a request for 24 bytes takes 152 and returns start + 64. Release it with
// guardedFree, which steps back over the guard.
unsigned char *guardedAllocate(size_t bytes)
{
    // At least one byte, so that an empty array still has a distinct address.
    unsigned char *start = static_cast<unsigned char *>(std::malloc(bytes + 2 * guardBytes + (bytes == 0)));
    if (start == nullptr)
        return nullptr;
    std::memset(start, guardPattern, guardBytes);
    std::memset(start + guardBytes, 0, bytes);
    std::memset(start + guardBytes + bytes, guardPattern, guardBytes);
    return start + guardBytes;
}

bool guardsIntact(const unsigned char *data, size_t bytes)
{
    for (size_t i = 0; i < guardBytes; ++i) {
        // Both sides are walked outwards from the data: i = 0 tests the byte just before it and
        // the byte just after it.
        if (data[-1 - static_cast<ptrdiff_t>(i)] != guardPattern || data[bytes + i] != guardPattern)
            return false;
    }
    return true;
}

void guardedFree(unsigned char *data)
{
    if (data != nullptr)
        std::free(data - guardBytes);
}

// Gives bytes per element by class name; a name not listed here also counts as one byte.
size_t elementSizeOf(const std::string &className)
{
    if (className == "double" || className == "int64" || className == "uint64")
        return 8;
    if (className == "single" || className == "int32" || className == "uint32")
        return 4;
    if (className == "int16" || className == "uint16" || className == "char")
        return 2;
    return 1;  // int8, uint8, logical
}

// Zero-filled storage that takes address space only: pages become memory
// when written, so a test can hand a module an array of many gigabytes.
unsigned char *reserveStorage(size_t bytes)
{
#ifdef _WIN32
    return static_cast<unsigned char *>(VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
#else
    // MAP_NORESERVE asks the system not to set swap space aside for the whole range, which could
    // otherwise refuse a mapping of many gigabytes.
    void *start = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    return start == MAP_FAILED ? nullptr : static_cast<unsigned char *>(start);
#endif
}

void releaseStorage(unsigned char *start, size_t bytes)
{
#ifdef _WIN32
    (void)bytes;
    // MEM_RELEASE requires a size of 0 and frees the whole reservation, so the byte count matters
    // only to munmap.
    VirtualFree(start, 0, MEM_RELEASE);
#else
    munmap(start, bytes);
#endif
}

// An array's description, its storage not yet taken: at least two
// dimensions, each reported as it is and, narrowed, as the legacy interface
// reports it (-1 beyond 2^31 - 1).
mxArray *newArray(const char *className, int ndim, const int64_t *dims)
{
    mxArray *array = new mxArray_tag();
    array->className = className;
    array->elementSize = elementSizeOf(array->className);
    array->count = 1;
    // Missing dimensions are filled with 1: a single extent of 5 becomes 5 x 1, and ndim 0 becomes
    // 1 x 1 with one element. Any extent of 0 makes count 0.
    for (int d = 0; d < (ndim < 2 ? 2 : ndim); ++d) {
        const int64_t extent = d < ndim ? dims[d] : 1;
        array->dims.push_back(extent);
        array->narrowedDims.push_back(extent <= INT32_MAX ? static_cast<int32_t>(extent) : -1);
        array->sizeDims.push_back(static_cast<size_t>(extent));
        array->count *= static_cast<size_t>(extent);
    }
    return array;
}

// What a reserved array takes: at least one byte, so that an empty one still
// has an address.
size_t reservedBytes(const mxArray *array)
{
    return array->count * array->elementSize + (array->count == 0);
}

// Checks the guards of every live guarded array, inputs included, and of every live mxCalloc
// block. The text in when opens each log line, to tell a failed call from a completed one.
void checkGuards(const char *when)
{
    HostState &state = host();
    for (mxArray *array : state.arrays) {
        // A reserved array has no guard bytes, so reading around its storage would leave the
        // mapping.
        if (array->reserved)
            continue;
        const size_t bytes = array->count * array->elementSize;
        if (!guardsIntact(array->real, bytes) || (array->imag != nullptr && !guardsIntact(array->imag, bytes)))
            fault(std::string(when) + ": write outside a " + array->className + " array");
    }
    for (const CallocBlock &block : state.blocks) {
        if (!guardsIntact(block.start, block.bytes))
            fault(std::string(when) + ": write outside mxCalloc storage");
    }
}

// Ends the running call from any depth below the entry; both ways out arrive in standinCall.
// Outside a call there is nowhere to land, so it aborts.
[[noreturn]] void endCall(const char *identifier, const char *message)
{
    HostState &state = host();
    if (!state.inCall) {
        std::fprintf(stderr, "stand-in host: error raised outside a call: %s\n", message);
        std::abort();
    }
    // The texts are copied into the state before leaving, since the caller's message may sit in a
    // stack buffer that is about to vanish.
    state.errorIdentifier = identifier;
    state.errorMessage = message;
    if (state.endByUnwinding)
        throw CallEnded{};
    // The jump skips the module's frames without needing unwind tables, whereas the throw above
    // needs them in each frame it crosses.
    std::longjmp(state.callEnd, 1);
}

// Takes the array off the live list before freeing it, so that later guard checks and mxFree
// lookups do not touch freed memory.
void releaseArray(mxArray *array)
{
    HostState &state = host();
    for (size_t i = 0; i < state.arrays.size(); ++i) {
        if (state.arrays[i] == array) {
            state.arrays.erase(state.arrays.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    }
    // Reserved storage came from the system's mapping call and has no leading guard, so it must
    // not go through guardedFree.
    if (array->reserved) {
        releaseStorage(array->real, reservedBytes(array));
    } else {
        guardedFree(array->real);
        guardedFree(array->imag);
    }
    delete array;
}

}  // namespace

extern "C" {

// Returns a zero-filled array, or null when either part cannot be allocated; the caller releases
// it with standinDestroyArray. It is listed as live only once complete.
mxArray *standinCreateArray(const char *className, int ndim, const int64_t *dims, int isComplex, int isSparse)
{
    mxArray *array = newArray(className, ndim, dims);
    array->real = guardedAllocate(array->count * array->elementSize);
    array->imag = isComplex ? guardedAllocate(array->count * array->elementSize) : nullptr;
    array->sparse = isSparse != 0;
    if (array->real == nullptr || (isComplex && array->imag == nullptr)) {
        guardedFree(array->real);
        guardedFree(array->imag);
        delete array;
        return nullptr;
    }
    host().arrays.push_back(array);
    return array;
}

mxArray *standinCreateReservedArray(int64_t rows, int64_t columns)
{
    // Dividing instead of multiplying keeps the size test itself from overflowing. For 2^25 rows
    // and a 32-bit size_t the limit is 15 columns, so 65 columns return null; a 64-bit size_t
    // allows them.
    if (rows < 0 || columns < 0 || (rows > 0 && static_cast<uint64_t>(columns) > SIZE_MAX / 8 / static_cast<uint64_t>(rows)))
        return nullptr;
    const int64_t dims[2] = {rows, columns};
    mxArray *array = newArray("double", 2, dims);
    array->real = reserveStorage(reservedBytes(array));
    if (array->real == nullptr) {
        delete array;
        return nullptr;
    }
    array->reserved = true;
    host().arrays.push_back(array);
    return array;
}

void standinDestroyArray(mxArray *array)
{
    if (array != nullptr)
        releaseArray(array);
}

void *standinRealData(mxArray *array) { return array->real; }
void *standinImagData(mxArray *array) { return array->imag; }
// Counts the real part only, without guards; a complex array has as many bytes again in imag.
size_t standinByteCount(const mxArray *array) { return array->count * array->elementSize; }
int standinDimensionCount(const mxArray *array) { return static_cast<int>(array->dims.size()); }
// d counts from 0 and must be below standinDimensionCount.
int64_t standinDimension(const mxArray *array, int d) { return array->dims[static_cast<size_t>(d)]; }
const char *standinClassName(const mxArray *array) { return array->className.c_str(); }
void standinSetWritesReachCaller(mxArray *array, int reaches) { array->writesReachCaller = reaches != 0; }
// Stays in force for all later calls until set again.
void standinEndCallsByUnwinding(int unwind) { host().endByUnwinding = unwind != 0; }

// Runs the entry once and returns 1 if it ended in an error, else 0. Arrays created by a failed
// call are already released on return, so pointers left in plhs must not be used then.
int standinCall(MexEntry entry, int nlhs, mxArray *plhs[], int nrhs, const mxArray *prhs[])
{
    HostState &state = host();
    state.errorIdentifier.clear();
    state.errorMessage.clear();
    state.callAllocations = 0;
    state.callCreations = 0;
    state.createdInCall.clear();
    // Blocks are appended, so those past this count are the ones the call left behind.
    const size_t blocksBefore = state.blocks.size();
    state.inCall = true;
    int failed = 0;
    try {
        // setjmp returns 0 when first passed and 1 when endCall jumps back; the catch below
        // handles the other way out.
        if (setjmp(state.callEnd) == 0)
            entry(nlhs, plhs, nrhs, prhs);
        else
            failed = 1;
    } catch (const CallEnded &) {
        failed = 1;
    }
    state.inCall = false;
    // Must come before the leftovers are released, so that writes outside leaked blocks and
    // outside arrays of a failed call are still found.
    checkGuards(failed ? "failed call" : "call");
    state.leakedAllocations = static_cast<int>(state.blocks.size() - blocksBefore);
    // Like a real host, release what the call left behind.
    while (state.blocks.size() > blocksBefore) {
        guardedFree(state.blocks.back().start);
        state.blocks.pop_back();
    }
    if (failed) {
        for (mxArray *array : state.createdInCall)
            releaseArray(array);
    }
    state.createdInCall.clear();
    return failed;
}

// The pointer refers to the state's own string, so copy the text if it must outlast the next call.
const char *standinErrorIdentifier(void) { return host().errorIdentifier.c_str(); }
const char *standinErrorMessage(void) { return host().errorMessage.c_str(); }
int standinCallAllocations(void) { return host().callAllocations; }
int standinCallCreations(void) { return host().callCreations; }
int standinLeakedAllocations(void) { return host().leakedAllocations; }
int standinFaults(void) { return host().faults; }
const char *standinFaultLog(void) { return host().faultLog.c_str(); }
void standinResetFaults(void)
{
    host().faults = 0;
    host().faultLog.clear();
}

void standinRaise(const char *identifier, const char *message) { endCall(identifier, message); }

// The module-facing operations.

double *mxGetPr(const mxArray *array)
{
    return reinterpret_cast<double *>(array->real);
}

// Served from the narrowed copy, so an extent of 2^31 is seen as -1 here and in full through
// mxGetDimensions_730.
const mwSize *mxGetDimensions_700(const mxArray *array)
{
    return array->narrowedDims.data();
}

mwSize mxGetNumberOfDimensions_700(const mxArray *array)
{
    return static_cast<mwSize>(array->narrowedDims.size());
}

size_t mxGetNumberOfElements(const mxArray *array)
{
    return array->count;
}

const size_t *mxGetDimensions_730(const mxArray *array)
{
    return array->sizeDims.data();
}

size_t mxGetNumberOfDimensions_730(const mxArray *array)
{
    return array->sizeDims.size();
}

namespace {

// Shared end of both create functions, once each has widened its dimensions. standinCreateArray
// already lists the array as live; listing it in createdInCall too is what lets a failed call take
// it back.
mxArray *createForModule(int classId, int complexity, const std::vector<int64_t> &wide)
{
    if (classId != mxDOUBLE_CLASS || complexity != mxREAL)
        endCall("standin:create", "stand-in host: only real double arrays can be created");
    mxArray *array = standinCreateArray("double", static_cast<int>(wide.size()), wide.data(), 0, 0);
    if (array == nullptr)
        endCall("standin:outOfMemory", "stand-in host: out of memory");
    ++host().callCreations;
    host().createdInCall.push_back(array);
    return array;
}

}  // namespace

mxArray *mxCreateNumericArray_700(mwSize ndim, const mwSize *dims, int classId, int complexity)
{
    if (ndim < 0)
        endCall("standin:create", "stand-in host: negative dimension count");
    std::vector<int64_t> wide;
    for (mwSize d = 0; d < ndim; ++d) {
        if (dims[d] < 0)
            endCall("standin:create", "stand-in host: negative dimension");
        wide.push_back(dims[d]);
    }
    return createForModule(classId, complexity, wide);
}

mxArray *mxCreateNumericArray_730(size_t ndim, const size_t *dims, int classId, int complexity)
{
    std::vector<int64_t> wide;
    for (size_t d = 0; d < ndim; ++d) {
        // Extents are kept as int64_t, where a larger value would turn negative.
        if (dims[d] > static_cast<size_t>(INT64_MAX))
            endCall("standin:create", "stand-in host: dimension beyond 2^63 - 1");
        wide.push_back(static_cast<int64_t>(dims[d]));
    }
    return createForModule(classId, complexity, wide);
}

void *mxCalloc(size_t count, size_t elementSize)
{
    // Keeps the product and the added guards from wrapping round. With 8-byte elements and a
    // 64-bit size_t, count may reach 2^61 - 1 - 128.
    if (elementSize != 0 && count > SIZE_MAX / elementSize - 2 * guardBytes)
        endCall("standin:outOfMemory", "stand-in host: out of memory");
    const size_t bytes = count * elementSize;
    unsigned char *data = guardedAllocate(bytes);
    if (data == nullptr)
        endCall("standin:outOfMemory", "stand-in host: out of memory");
    // The exact size is stored, since the trailing guard begins right after it.
    host().blocks.push_back(CallocBlock{data, bytes});
    ++host().callAllocations;
    return data;
}

// Accepts only the exact address mxCalloc returned and ignores null. Anything else is logged and
// left alone, so a bad free shows up as a fault and does not crash the test.
void mxFree(void *pointer)
{
    if (pointer == nullptr)
        return;
    HostState &state = host();
    for (size_t i = 0; i < state.blocks.size(); ++i) {
        if (state.blocks[i].start == pointer) {
            // Checked here because the block leaves the list now and the check after the call will
            // not see it.
            if (!guardsIntact(state.blocks[i].start, state.blocks[i].bytes))
                fault("mxFree: write outside mxCalloc storage");
            guardedFree(state.blocks[i].start);
            state.blocks.erase(state.blocks.begin() + static_cast<ptrdiff_t>(i));
            return;
        }
    }
    // Looks among the arrays only to give a more telling fault; the storage stays with its array.
    for (mxArray *array : state.arrays) {
        if (array->real == pointer) {
            fault("mxFree: data of a host array freed");
            return;
        }
    }
    // A repeated free usually ends here too, as the first one took the block off the list.
    fault("mxFree: pointer that mxCalloc did not give");
}

// Converts the first element to double by its class, and gives 0 for an empty array. 64-bit
// integers beyond 2^53 may be rounded: 2^53 + 1 comes back as 2^53.
double mxGetScalar(const mxArray *array)
{
    if (array->count == 0)
        return 0.0;
    const std::string &name = array->className;
    const unsigned char *data = array->real;
    double value = 0.0;
    if (name == "double") { double v; std::memcpy(&v, data, 8); value = v; }
    else if (name == "single") { float v; std::memcpy(&v, data, 4); value = v; }
    else if (name == "int32") { int32_t v; std::memcpy(&v, data, 4); value = v; }
    else if (name == "uint32") { uint32_t v; std::memcpy(&v, data, 4); value = v; }
    else if (name == "int64") { int64_t v; std::memcpy(&v, data, 8); value = static_cast<double>(v); }
    else if (name == "uint64") { uint64_t v; std::memcpy(&v, data, 8); value = static_cast<double>(v); }
    else if (name == "int16") { int16_t v; std::memcpy(&v, data, 2); value = v; }
    else if (name == "uint16" || name == "char") { uint16_t v; std::memcpy(&v, data, 2); value = v; }
    else if (name == "int8") { value = static_cast<int8_t>(data[0]); }
    else { value = data[0]; }
    return value;
}

bool mxIsClass(const mxArray *array, const char *className)
{
    return array->className == className;
}

bool mxIsDouble(const mxArray *array) { return array->className == "double"; }
bool mxIsSparse(const mxArray *array) { return array->sparse; }
bool mxIsComplex(const mxArray *array) { return array->imag != nullptr; }
bool mxIsLogical(const mxArray *array) { return array->className == "logical"; }
bool mxIsChar(const mxArray *array) { return array->className == "char"; }
// The prefix tests take in the signed and unsigned integer classes of each width; logical and char
// are not numeric.
bool mxIsNumeric(const mxArray *array)
{
    const std::string &name = array->className;
    return name == "double" || name == "single" || name.compare(0, 3, "int") == 0 || name.compare(0, 4, "uint") == 0;
}

bool hostWritesReachCaller(const mxArray *array) { return array->writesReachCaller; }

}  // extern "C"
