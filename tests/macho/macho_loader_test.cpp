// The Mach-O loader refuses what it cannot follow, instead of running a
// bundle it loaded wrongly: each case takes the real pairstash bundle,
// changes one thing, and expects a refusal that names it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "macho_loader.h"

namespace {

std::vector<unsigned char> readBundle()
{
    std::ifstream in(MACHO_BUNDLE, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t word(const std::vector<unsigned char> &file, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, file.data() + offset, 4);
    return value;
}

void setWord(std::vector<unsigned char> &file, size_t offset, uint32_t value)
{
    std::memcpy(file.data() + offset, &value, 4);
}

// Offset of the first load command of the given kind.
size_t findCommand(const std::vector<unsigned char> &file, uint32_t command)
{
    size_t offset = 32;
    for (uint32_t c = 0; c < word(file, 16); ++c) {
        if (word(file, offset) == command)
            return offset;
        offset += word(file, offset + 4);
    }
    ADD_FAILURE() << "the bundle has no load command " << command;
    return 0;
}

// Loads a (changed) bundle; returns the loader's problem, "" when it loaded.
std::string load(const std::vector<unsigned char> &file, const std::string &unresolved = "")
{
    const std::string path = testing::TempDir() + "changed.mexmaci64";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char *>(file.data()),
                                                static_cast<std::streamsize>(file.size()));
    static char anything;
    std::string problem;
    void *entry = loadMachOBundle(
        path, "_mexFunction",
        [&](const std::string &, const std::string &symbol, std::string &why) -> void * {
            if (symbol == unresolved) {
                why = "no " + symbol;
                return nullptr;
            }
            return &anything;
        },
        problem);
    EXPECT_EQ(entry == nullptr, !problem.empty());
    return problem;
}

constexpr uint32_t dyldInfoOnly = 0x80000022;
constexpr uint32_t uuidCommand = 0x1b;

TEST(MachOLoader, LoadsTheBundleAsBuilt)
{
    EXPECT_EQ(load(readBundle()), "");
}

TEST(MachOLoader, RefusesWhatItCannotFollow)
{
    const std::vector<unsigned char> bundle = readBundle();
    ASSERT_GT(bundle.size(), 4096u);
    const size_t info = findCommand(bundle, dyldInfoOnly);
    const uint32_t lazyBindOffset = word(bundle, info + 32);
    const uint32_t exportOffset = word(bundle, info + 40);

    struct Change {
        const char *what;
        void (*apply)(std::vector<unsigned char> &, size_t info, uint32_t lazy, uint32_t exports);
        const char *expected;
    };
    const Change changes[] = {
        {"a dynamic library, not a bundle",
         [](std::vector<unsigned char> &f, size_t, uint32_t, uint32_t) { setWord(f, 12, 6); }, "not a bundle"},
        {"a 32-bit processor",
         [](std::vector<unsigned char> &f, size_t, uint32_t, uint32_t) { setWord(f, 4, 7); }, "not built for x86-64"},
        {"an unknown load command",
         [](std::vector<unsigned char> &f, size_t, uint32_t, uint32_t) { setWord(f, findCommand(f, uuidCommand), 0x99); },
         "load command 0x99"},
        {"an unknown bind opcode",
         [](std::vector<unsigned char> &f, size_t, uint32_t lazy, uint32_t) { f[lazy] = 0xe0; }, "unknown bind opcode"},
        {"a bind to the main program",
         [](std::vector<unsigned char> &f, size_t, uint32_t lazy, uint32_t) {
             // The first lazy record sets its segment and a one-byte offset,
             // then its library by a small ordinal.
             ASSERT_EQ(f[lazy + 2] & 0xf0, 0x10);
             f[lazy + 2] = 0x3f;
         },
         "special library"},
        {"an export with a resolver",
         [](std::vector<unsigned char> &f, size_t, uint32_t, uint32_t exports) {
             // The root has no terminal; the one export's node follows the
             // root's single edge. Give that node's flags the resolver bit.
             size_t at = exports + 2;
             while (f[at] != 0)
                 ++at;
             const size_t node = exports + f[at + 1];
             f[node + 1] = 0x10;
         },
         "flags"},
        {"weak bindings",
         [](std::vector<unsigned char> &f, size_t info, uint32_t, uint32_t) { setWord(f, info + 28, 1); },
         "weak bindings"},
    };
    for (const Change &change : changes) {
        std::vector<unsigned char> changed = bundle;
        change.apply(changed, info, lazyBindOffset, exportOffset);
        const std::string problem = load(changed);
        EXPECT_NE(problem.find(change.expected), std::string::npos)
            << change.what << ": expected a refusal naming '" << change.expected << "', got '" << problem << "'";
    }
}

TEST(MachOLoader, RefusesAnUnresolvedSymbol)
{
    EXPECT_NE(load(readBundle(), "_mxGetPr").find("no _mxGetPr"), std::string::npos);
}

}  // namespace
