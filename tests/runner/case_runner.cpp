// Runs the shared case table through built modules on the stand-in host:
// each module is loaded the way a host loads it (dlopen, or LoadLibrary for
// the Windows builds), its entry is found by its exported name, and every
// case is one call. Besides each case's own expectations, every call is
// checked for host-contract faults (writes outside an array, bad frees),
// leaked scratch, and, when it fails, for untouched inputs and no allocation.
//
// The macOS bundles (suffixes .mexmaci64 and, on 64-bit ARM, .mexmaca64) are
// loaded by our own Mach-O loader, their host operations bound to the
// stand-in host in HOST_DIR.
//
// Builds for hosts that always hand out the caller's own storage (the cross-
// builds' direct adapter) cannot meet a host's private copy: --skip-copied
// leaves out the cases that model one.
//
// --current-interface: the modules speak the current host interface; each
// must export mexfilerequiredapiversion, which is called before the first
// call, as a host does, and must ask for the last separate-complex
// interface, whose _730 names it imports (module_acceptance.h);
// errors end calls by unwinding through the modules' frames (except in the
// macOS bundles, whose unwind tables only macOS reads).
// --large-history: also has pairstash write column 65 of two histories of
// 2^25 rows (positions beyond 2^31 - 1) held in reserved address space; the
// current interface writes it, the legacy one refuses it as too large.
//
// Usage: case_runner [--expect-version TEXT] [--host-dir HOST_DIR] [--skip-copied]
//                    [--current-interface] [--large-history] MODULE_DIR SUFFIX CASES...
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef CASE_RUNNER_MACHO
#include "../macho/macho_loader.h"
#endif
#include "../standin/standin_host.h"
#include "../support/case_table.h"
#include "../support/entry_call.h"
#include "module_acceptance.h"

namespace {

typedef void (*ApiVersionQuery)(unsigned int *builtByRelease, unsigned int *targetApiVersion);

struct LoadedModule {
    MexEntry entry = nullptr;
    ApiVersionQuery apiVersion = nullptr;
    // The names it imports, as its loader saw them.
    std::vector<std::string> imports;
    std::string problem;
};

bool currentInterface = false;

// Whether a module's file name (or suffix) is that of a macOS bundle.
bool isMachO(const std::string &name)
{
    for (const std::string suffix : {".mexmaci64", ".mexmaca64"}) {
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return true;
    }
    return false;
}

#ifdef CASE_RUNNER_MACHO
// The stack guard a macOS bundle reads through its symbol; the C library here
// keeps its own elsewhere.
uintptr_t machOStackGuard = 0x2a5e7c3d9b1f4e60u;

[[noreturn]] void machOLazyBinder()
{
    std::fprintf(stderr, "a macOS bundle called dyld_stub_binder: a lazy symbol was left unbound\n");
    std::abort();
}

#if defined(__aarch64__)
// Apple's arm64 convention passes the unnamed arguments of a variadic
// function on the stack, eight bytes each, where Linux passes them in
// registers. A bundle's call of mexErrMsgIdAndTxt lands here, with the
// identifier and format in x0 and x1 and the rest at the stack pointer.
extern "C" void machOErrMsgIdAndTxt(const char *identifier, const char *format, ...);
__asm__(".text\n"
        ".global machOErrMsgIdAndTxt\n"
        ".type machOErrMsgIdAndTxt, %function\n"
        "machOErrMsgIdAndTxt:\n"
        "  mov x2, sp\n"
        "  b machOErrMsgFromStack\n");

// The layout of a Linux arm64 va_list: with both offsets 0 no argument is
// left in registers, and every one is read from the stack area.
struct LinuxVariadicArguments {
    void *stack;
    void *generalTop;
    void *vectorTop;
    int generalOffset;
    int vectorOffset;
};

extern "C" [[noreturn]] void machOErrMsgFromStack(const char *identifier, const char *format, void *arguments)
{
    static_assert(sizeof(LinuxVariadicArguments) == sizeof(va_list), "the arm64 va_list layout");
    const LinuxVariadicArguments layout{arguments, nullptr, nullptr, 0, 0};
    va_list list;
    std::memcpy(&list, &layout, sizeof list);
    char message[1024];
    std::vsnprintf(message, sizeof message, format, list);
    standinRaise(identifier, message);
}
#endif

// Host libraries are the stand-in's, whether the bundle names them beside
// itself (@loader_path, the legacy bundle) or as the host has them loaded
// (@rpath); the system library gives only the few C functions our bundles
// may use.
void *resolveForMachO(const std::string &hostDir, const std::string &installName, const std::string &symbol,
                      std::string &problem)
{
    static const std::map<std::string, void *> system = {
        {"_memcpy", reinterpret_cast<void *>(&std::memcpy)},
        {"_memmove", reinterpret_cast<void *>(&std::memmove)},
        {"_memset", reinterpret_cast<void *>(&std::memset)},
        {"___stack_chk_fail", reinterpret_cast<void *>(&std::abort)},
        {"___stack_chk_guard", &machOStackGuard},
        {"dyld_stub_binder", reinterpret_cast<void *>(&machOLazyBinder)},
    };
    if (installName == "/usr/lib/libSystem.B.dylib") {
        const auto found = system.find(symbol);
        if (found != system.end())
            return found->second;
        problem = "the bundle imports " + symbol + " from the system library, which has no counterpart here";
        return nullptr;
    }
    const std::string suffix = ".dylib";
    std::string prefix;
    for (const char *candidate : {"@loader_path/", "@rpath/"}) {
        if (installName.compare(0, std::strlen(candidate), candidate) == 0)
            prefix = candidate;
    }
    if (prefix.empty() || installName.size() <= prefix.size() + suffix.size() ||
        installName.compare(installName.size() - suffix.size(), suffix.size(), suffix) != 0) {
        problem = "the bundle loads " + installName + ", which is neither a host library nor the system";
        return nullptr;
    }
#if defined(__aarch64__)
    if (symbol == "_mexErrMsgIdAndTxt")
        return reinterpret_cast<void *>(&machOErrMsgIdAndTxt);
#endif
    const std::string library =
        installName.substr(prefix.size(), installName.size() - prefix.size() - suffix.size());
    void *handle = dlopen((hostDir + "/" + library + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        problem = std::string("no stand-in for host library ") + library + ": " + dlerror();
        return nullptr;
    }
    void *address = symbol.size() > 1 && symbol[0] == '_' ? dlsym(handle, symbol.c_str() + 1) : nullptr;
    if (address == nullptr)
        problem = "host library " + library + " has no " + symbol;
    return address;
}
#endif

// A host of the current interface asks before the first call which interface
// the module needs, and refuses one it does not know or that does not fit the
// module's imports; ours are built by release 0x2017b's interface.
LoadedModule checkedInterface(LoadedModule loaded, const std::string &path)
{
    if (!currentInterface || !loaded.problem.empty())
        return loaded;
    unsigned int release = 0;
    unsigned int interfaceWord = 0;
    if (loaded.apiVersion == nullptr) {
        loaded.problem = "no mexfilerequiredapiversion in " + path;
        return loaded;
    }
    loaded.apiVersion(&release, &interfaceWord);
    const std::string refusal = interfaceProblem(interfaceWord, loaded.imports);
    if (!refusal.empty())
        loaded.problem = "the host refuses " + path + ": it " + refusal;
    else if (interfaceWord != HOST_INTERFACE_LAST_SEPARATE_COMPLEX || release != 0x2017b)
        loaded.problem = "mexfilerequiredapiversion gives release " + std::to_string(release) + " and interface " +
                         std::to_string(interfaceWord) + " in " + path + ", expected 0x2017b and " +
                         std::to_string(HOST_INTERFACE_LAST_SEPARATE_COMPLEX);
    return loaded;
}

LoadedModule loadModule(const std::string &path, const std::string &expectedVersion, const std::string &hostDir)
{
    LoadedModule loaded;
#ifdef CASE_RUNNER_MACHO
    if (isMachO(path)) {
        std::vector<std::string> names = {"_mexFunction"};
        if (currentInterface)
            names.push_back("_mexfilerequiredapiversion");
        const std::vector<void *> exports = loadMachOBundle(
            path, names,
            [&](const std::string &installName, const std::string &symbol, std::string &problem) {
                loaded.imports.push_back(symbol);
                return resolveForMachO(hostDir, installName, symbol, problem);
            },
            loaded.problem);
        if (exports.empty())
            return loaded;
        loaded.entry = reinterpret_cast<MexEntry>(exports[0]);
        if (currentInterface)
            loaded.apiVersion = reinterpret_cast<ApiVersionQuery>(exports[1]);
        return checkedInterface(loaded, path);
    }
#endif
    (void)hostDir;
#ifdef _WIN32
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        loaded.problem = "LoadLibrary failed for " + path;
        return loaded;
    }
    if (currentInterface) {
        // 64-bit Windows decorates no C name.
        loaded.entry = reinterpret_cast<MexEntry>(reinterpret_cast<void *>(GetProcAddress(library, "mexFunction")));
        if (loaded.entry == nullptr)
            loaded.problem = "no mexFunction in " + path;
        loaded.apiVersion = reinterpret_cast<ApiVersionQuery>(
            reinterpret_cast<void *>(GetProcAddress(library, "mexfilerequiredapiversion")));
        loaded.imports = windowsImportedNames(library, loaded.problem);
    } else {
        FARPROC byName = GetProcAddress(library, "_mexFunction");
        FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(1));
        if (byName == nullptr || byName != byOrdinal) {
            loaded.problem = "_mexFunction is not exported by name and as ordinal 1 in " + path;
            return loaded;
        }
        loaded.entry = reinterpret_cast<MexEntry>(reinterpret_cast<void *>(byName));
    }
    (void)expectedVersion;
#else
    void *library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        loaded.problem = std::string("dlopen failed: ") + dlerror();
        return loaded;
    }
    loaded.entry = reinterpret_cast<MexEntry>(dlsym(library, "mexFunction"));
    if (loaded.entry == nullptr) {
        loaded.problem = "no mexFunction in " + path;
        return loaded;
    }
    if (currentInterface) {
        loaded.apiVersion = reinterpret_cast<ApiVersionQuery>(dlsym(library, "mexfilerequiredapiversion"));
        loaded.imports = elfImportedNames(path, loaded.problem);
    }
    if (!expectedVersion.empty()) {
        typedef const char *(*VersionFunction)(void);
        VersionFunction version = reinterpret_cast<VersionFunction>(dlsym(library, "mexVersion"));
        if (version == nullptr || expectedVersion != version())
            loaded.problem = "mexVersion missing or not '" + expectedVersion + "' in " + path;
    }
#endif
    return checkedInterface(loaded, path);
}

// Compares every listed value against data; returns a description of the
// first mismatch, or "" when all match.
std::string compareValues(const std::string &target, const std::vector<CaseValue> &expected, const double *data,
                          size_t available)
{
    if (expected.size() > available)
        return target + " has " + std::to_string(available) + " elements, expected " +
               std::to_string(expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        if (!sameBits(expected[i], data[i]))
            return target + "[" + std::to_string(i) + "] is " + describe(data[i]) + ", expected " +
                   (expected[i].anyNaN ? std::string("a NaN") : describe(expected[i].value));
    }
    return "";
}

std::string runCase(const TableCase &entry, MexEntry mexEntry)
{
    std::vector<std::string> written;
    for (const CaseExpectation &expectation : entry.expectations) {
        if (expectation.target != "y")
            written.push_back(expectation.target);
    }
    EntryCall call(entry.arguments);
    std::string problem = call.run(entry.module, mexEntry, 0, written);
    if (!problem.empty())
        return problem;
    if (entry.expectsError) {
        if (!call.failed)
            return "expected an error, the call succeeded";
        if (entry.errorIdentifier != standinErrorIdentifier())
            return std::string("error identifier '") + standinErrorIdentifier() + "', expected '" +
                   entry.errorIdentifier + "' (" + standinErrorMessage() + ")";
        if (entry.checksMessage && entry.message != standinErrorMessage())
            return std::string("error message '") + standinErrorMessage() + "', expected '" + entry.message + "'";
        return "";
    }
    if (call.failed)
        return std::string("unexpected error ") + standinErrorIdentifier() + ": " + standinErrorMessage();
    for (const CaseExpectation &expectation : entry.expectations) {
        if (expectation.target == "y") {
            problem = compareValues("y", expectation.values, static_cast<const double *>(standinRealData(call.output)),
                                    standinByteCount(call.output) / sizeof(double));
        }
        for (size_t i = 0; i < entry.arguments.size() && expectation.target != "y"; ++i) {
            if (entry.arguments[i].label != expectation.target)
                continue;
            const size_t count = standinByteCount(call.inputs[i]) / sizeof(double);
            if (expectation.values.size() != count)
                problem = expectation.target + " lists " + std::to_string(expectation.values.size()) +
                          " values for " + std::to_string(count) + " elements";
            else
                problem = compareValues(expectation.target, expectation.values,
                                        static_cast<const double *>(standinRealData(call.inputs[i])), count);
        }
        if (!problem.empty())
            return problem;
    }
    return "";
}

// pairstash into column 65 of histories of 2^25 rows: the column starts at
// position 2^31 and ends at 2^31 + 2^25 - 1. With wide offsets the column
// must hold vecA and vecB and the position before it stay 0; otherwise the
// call must be refused as too large with nothing written.
std::string runLargeHistory(MexEntry entry, bool wideOffsets)
{
    const int64_t rows = int64_t(1) << 25;
    const int64_t columns = 65;
    mxArray *histA = standinCreateReservedArray(rows, columns);
    mxArray *histB = standinCreateReservedArray(rows, columns);
    const int64_t vectorDims[2] = {rows, 1};
    const int64_t scalarDims[2] = {1, 1};
    mxArray *vecA = standinCreateArray("double", 2, vectorDims, 0, 0);
    mxArray *vecB = standinCreateArray("double", 2, vectorDims, 0, 0);
    mxArray *ignored = standinCreateArray("double", 2, scalarDims, 0, 0);
    mxArray *end = standinCreateArray("int32", 2, scalarDims, 0, 0);
    std::string problem;
    if (histA == nullptr || histB == nullptr || vecA == nullptr || vecB == nullptr) {
        problem = "the host could not reserve two histories of 2^25 x 65 doubles";
    } else {
        double *a = static_cast<double *>(standinRealData(vecA));
        double *b = static_cast<double *>(standinRealData(vecB));
        for (int64_t k = 0; k < rows; ++k) {
            a[k] = static_cast<double>(k) + 0.5;
            b[k] = -static_cast<double>(k) - 0.25;
        }
        const int32_t column = 65;
        std::memcpy(standinRealData(end), &column, sizeof column);
        const mxArray *inputs[6] = {vecA, vecB, histA, histB, ignored, end};
        mxArray *outputs[1] = {nullptr};
        const int failed = standinCall(entry, 0, outputs, 6, inputs);
        const double *columnA = static_cast<const double *>(standinRealData(histA)) + (columns - 1) * rows;
        const double *columnB = static_cast<const double *>(standinRealData(histB)) + (columns - 1) * rows;
        const size_t bytes = static_cast<size_t>(rows) * sizeof(double);
        if (wideOffsets) {
            if (failed)
                problem = std::string("unexpected error ") + standinErrorIdentifier() + ": " + standinErrorMessage();
            else if (std::memcmp(columnA, a, bytes) != 0 || std::memcmp(columnB, b, bytes) != 0)
                problem = "column 65 does not hold vecA and vecB";
            else if (bitsOf(columnA[-1]) != 0 || bitsOf(columnB[-1]) != 0)
                problem = "the position before column 65 was written";
        } else {
            if (!failed)
                problem = "expected pairstash:tooLarge, the call succeeded";
            else if (std::strcmp(standinErrorIdentifier(), "pairstash:tooLarge") != 0)
                problem = std::string("error ") + standinErrorIdentifier() + ", expected pairstash:tooLarge";
            else if (bitsOf(columnA[0]) != 0 || bitsOf(columnB[rows - 1]) != 0)
                problem = "the refused call wrote into the histories";
        }
    }
    for (mxArray *array : {histA, histB, vecA, vecB, ignored, end})
        standinDestroyArray(array);
    return problem;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string expectedVersion;
    std::string hostDir = ".";
    bool skipCopied = false;
    bool largeHistory = false;
    int first = 1;
    while (argc - first > 2 && argv[first][0] == '-') {
        if (std::strcmp(argv[first], "--skip-copied") == 0 || std::strcmp(argv[first], "--current-interface") == 0 ||
            std::strcmp(argv[first], "--large-history") == 0) {
            skipCopied = skipCopied || std::strcmp(argv[first], "--skip-copied") == 0;
            currentInterface = currentInterface || std::strcmp(argv[first], "--current-interface") == 0;
            largeHistory = largeHistory || std::strcmp(argv[first], "--large-history") == 0;
            first += 1;
            continue;
        }
        if (std::strcmp(argv[first], "--expect-version") == 0)
            expectedVersion = argv[first + 1];
        else if (std::strcmp(argv[first], "--host-dir") == 0)
            hostDir = argv[first + 1];
        else
            break;
        first += 2;
    }
    if (argc - first < 3) {
        std::fprintf(stderr,
                     "usage: %s [--expect-version TEXT] [--host-dir DIR] [--skip-copied] [--current-interface] "
                     "[--large-history] MODULE_DIR SUFFIX CASES...\n",
                     argv[0]);
        return 2;
    }
    const std::string moduleDir = argv[first];
    const std::string suffix = argv[first + 1];
    // This machine's unwinder cannot read a Mach-O bundle's unwind tables,
    // so calls into one end by a jump, as with the legacy builds.
    standinEndCallsByUnwinding(currentInterface && !isMachO(suffix));
    std::map<std::string, LoadedModule> modules;
    int passed = 0;
    int failedCount = 0;
    int skipped = 0;
    for (int file = first + 2; file < argc; ++file) {
        std::vector<TableCase> cases;
        try {
            cases = readCaseTable(argv[file]);
        } catch (const std::exception &error) {
            std::printf("FAIL reading table: %s\n", error.what());
            ++failedCount;
            continue;
        }
        for (const TableCase &entry : cases) {
            bool copied = false;
            for (const CaseArgument &argument : entry.arguments)
                copied = copied || argument.copied;
            if (skipCopied && copied) {
                ++skipped;
                continue;
            }
            if (modules.find(entry.module) == modules.end())
                modules[entry.module] = loadModule(moduleDir + "/" + entry.module + suffix, expectedVersion, hostDir);
            const LoadedModule &module = modules[entry.module];
            const std::string problem = module.problem.empty() ? runCase(entry, module.entry) : module.problem;
            if (problem.empty()) {
                ++passed;
            } else {
                ++failedCount;
                std::printf("FAIL %s: %s %s: %s\n", entry.source.c_str(), entry.module.c_str(), entry.name.c_str(),
                            problem.c_str());
            }
        }
    }
    if (largeHistory) {
        if (modules.find("pairstash") == modules.end())
            modules["pairstash"] = loadModule(moduleDir + "/pairstash" + suffix, expectedVersion, hostDir);
        const LoadedModule &module = modules["pairstash"];
        const bool wideOffsets = currentInterface && sizeof(void *) == 8;
        const std::string problem = module.problem.empty() ? runLargeHistory(module.entry, wideOffsets) : module.problem;
        if (problem.empty()) {
            ++passed;
        } else {
            ++failedCount;
            std::printf("FAIL pairstash column 65 of 2^25-row histories: %s\n", problem.c_str());
        }
    }
    std::printf("case table on the stand-in host (%s/*%s): %d passed, %d failed", moduleDir.c_str(), suffix.c_str(),
                passed, failedCount);
    if (skipped > 0)
        std::printf(", %d skipped", skipped);
    std::printf("\n");
    return failedCount == 0 && passed > 0 ? 0 : 1;
}
