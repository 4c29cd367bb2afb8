// Runs the shared case table through built modules on the stand-in host:
// each module is loaded the way a host loads it (dlopen, or LoadLibrary for
// the Windows builds), its entry is found by its exported name, and every
// case is one call. Besides each case's own expectations, every call is
// checked for host-contract faults (writes outside an array, bad frees),
// leaked scratch, and, when it fails, for untouched inputs and no allocation.
//
// The 64-bit macOS bundles (suffix .mexmaci64) are loaded by our own Mach-O
// loader, their host operations bound to the stand-in host in HOST_DIR.
//
// Builds for hosts that always hand out the caller's own storage (the cross-
// builds' direct adapter) cannot meet a host's private copy: --skip-copied
// leaves out the cases that model one.
//
// Usage: case_runner [--expect-version TEXT] [--host-dir HOST_DIR] [--skip-copied]
//                    MODULE_DIR SUFFIX CASES...
#include <cmath>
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
#include "../support/standin_inputs.h"

namespace {

struct LoadedModule {
    MexEntry entry = nullptr;
    std::string problem;
};

#ifdef CASE_RUNNER_MACHO
// The stack guard a macOS bundle reads through its symbol; the C library here
// keeps its own elsewhere.
uintptr_t machOStackGuard = 0x2a5e7c3d9b1f4e60u;

[[noreturn]] void machOLazyBinder()
{
    std::fprintf(stderr, "a macOS bundle called dyld_stub_binder: a lazy symbol was left unbound\n");
    std::abort();
}

// Host libraries beside a bundle are the stand-in's; the system library
// gives only the few C functions our bundles may use.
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
    const std::string prefix = "@loader_path/";
    const std::string suffix = ".dylib";
    if (installName.compare(0, prefix.size(), prefix) != 0 || installName.size() <= prefix.size() + suffix.size() ||
        installName.compare(installName.size() - suffix.size(), suffix.size(), suffix) != 0) {
        problem = "the bundle loads " + installName + ", which is neither a host library beside it nor the system";
        return nullptr;
    }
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

LoadedModule loadModule(const std::string &path, const std::string &expectedVersion, const std::string &hostDir)
{
    LoadedModule loaded;
#ifdef CASE_RUNNER_MACHO
    const std::string machO = ".mexmaci64";
    if (path.size() > machO.size() && path.compare(path.size() - machO.size(), machO.size(), machO) == 0) {
        void *entry = loadMachOBundle(
            path, "_mexFunction",
            [&](const std::string &installName, const std::string &symbol, std::string &problem) {
                return resolveForMachO(hostDir, installName, symbol, problem);
            },
            loaded.problem);
        loaded.entry = reinterpret_cast<MexEntry>(entry);
        return loaded;
    }
#endif
    (void)hostDir;
#ifdef _WIN32
    HMODULE library = LoadLibraryA(path.c_str());
    if (library == nullptr) {
        loaded.problem = "LoadLibrary failed for " + path;
        return loaded;
    }
    FARPROC byName = GetProcAddress(library, "_mexFunction");
    FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(1));
    if (byName == nullptr || byName != byOrdinal) {
        loaded.problem = "_mexFunction is not exported by name and as ordinal 1 in " + path;
        return loaded;
    }
    loaded.entry = reinterpret_cast<MexEntry>(reinterpret_cast<void *>(byName));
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
    if (!expectedVersion.empty()) {
        typedef const char *(*VersionFunction)(void);
        VersionFunction version = reinterpret_cast<VersionFunction>(dlsym(library, "mexVersion"));
        if (version == nullptr || expectedVersion != version())
            loaded.problem = "mexVersion missing or not '" + expectedVersion + "' in " + path;
    }
#endif
    return loaded;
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
    std::vector<mxArray *> inputs;
    for (const CaseArgument &argument : entry.arguments)
        inputs.push_back(makeStandinArray(argument));
    std::vector<std::vector<unsigned char>> before;
    for (mxArray *input : inputs)
        before.push_back(snapshot(input));

    mxArray *outputs[1] = {nullptr};
    const int faultsBefore = standinFaults();
    const int failed = standinCall(mexEntry, 0, outputs, static_cast<int>(inputs.size()),
                                   const_cast<const mxArray **>(inputs.data()));
    std::string problem;
    const bool projection = entry.module != "pairstash";

    if (standinFaults() != faultsBefore) {
        problem = std::string("host contract broken: ") + standinFaultLog();
        standinResetFaults();
    } else if (standinLeakedAllocations() != 0) {
        problem = "mxCalloc storage left live after the call";
    } else if (entry.expectsError) {
        if (!failed)
            problem = "expected an error, the call succeeded";
        else if (entry.errorIdentifier != standinErrorIdentifier())
            problem = std::string("error identifier '") + standinErrorIdentifier() + "', expected '" +
                      entry.errorIdentifier + "' (" + standinErrorMessage() + ")";
        else if (entry.checksMessage && entry.message != standinErrorMessage())
            problem = std::string("error message '") + standinErrorMessage() + "', expected '" + entry.message + "'";
        else if (standinErrorMessage()[0] == '\0')
            problem = "error without a message";
        else if (standinCallAllocations() != 0 || standinCallCreations() != 0)
            problem = "memory was taken before the error";
    } else if (failed) {
        problem = std::string("unexpected error ") + standinErrorIdentifier() + ": " + standinErrorMessage();
    } else if (projection && outputs[0] == nullptr) {
        problem = "output slot 0 not set";
    } else if (!projection && (outputs[0] != nullptr || standinCallAllocations() != 0 || standinCallCreations() != 0)) {
        problem = "pairstash set an output or took memory";
    }

    if (problem.empty() && projection && !failed) {
        const CaseArgument &x = entry.arguments[0];
        if (standinDimensionCount(outputs[0]) != 2 || standinDimension(outputs[0], 0) != x.dims[0] ||
            standinDimension(outputs[0], 1) != x.dims[1] || std::strcmp(standinClassName(outputs[0]), "double") != 0)
            problem = "y does not have the first two dimensions of x";
    }
    std::vector<std::string> written;
    for (const CaseExpectation &expectation : entry.expectations) {
        if (!problem.empty() || failed)
            break;
        if (expectation.target == "y") {
            problem = compareValues("y", expectation.values, static_cast<const double *>(standinRealData(outputs[0])),
                                    standinByteCount(outputs[0]) / sizeof(double));
            continue;
        }
        written.push_back(expectation.target);
        for (size_t i = 0; i < entry.arguments.size(); ++i) {
            if (entry.arguments[i].label != expectation.target)
                continue;
            const size_t count = standinByteCount(inputs[i]) / sizeof(double);
            if (expectation.values.size() != count)
                problem = expectation.target + " lists " + std::to_string(expectation.values.size()) +
                          " values for " + std::to_string(count) + " elements";
            else
                problem = compareValues(expectation.target, expectation.values,
                                        static_cast<const double *>(standinRealData(inputs[i])), count);
        }
    }
    for (size_t i = 0; i < inputs.size() && problem.empty(); ++i) {
        bool expectedToChange = false;
        for (const std::string &label : written)
            expectedToChange = expectedToChange || label == entry.arguments[i].label;
        if (!expectedToChange && snapshot(inputs[i]) != before[i])
            problem = "input " + entry.arguments[i].label + " changed";
    }

    for (mxArray *input : inputs)
        standinDestroyArray(input);
    if (!failed)
        standinDestroyArray(outputs[0]);
    return problem;
}

}  // namespace

int main(int argc, char **argv)
{
    std::string expectedVersion;
    std::string hostDir = ".";
    bool skipCopied = false;
    int first = 1;
    while (argc - first > 2 && argv[first][0] == '-') {
        if (std::strcmp(argv[first], "--skip-copied") == 0) {
            skipCopied = true;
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
        std::fprintf(stderr, "usage: %s [--expect-version TEXT] [--host-dir DIR] [--skip-copied] MODULE_DIR SUFFIX CASES...\n",
                     argv[0]);
        return 2;
    }
    const std::string moduleDir = argv[first];
    const std::string suffix = argv[first + 1];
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
    std::printf("case table on the stand-in host (%s/*%s): %d passed, %d failed", moduleDir.c_str(), suffix.c_str(),
                passed, failedCount);
    if (skipped > 0)
        std::printf(", %d skipped", skipped);
    std::printf("\n");
    return failedCount == 0 && passed > 0 ? 0 : 1;
}
