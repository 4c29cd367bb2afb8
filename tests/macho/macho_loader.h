// A small loader for Mach-O bundles, so that the macOS builds of a module run
// on this machine: macOS and Linux share the x86-64 calling convention, and
// on 64-bit ARM (here under qemu-aarch64) they differ only in how variadic
// arguments pass, so once the bundle's segments are mapped and its pointers
// fixed up, its machine code runs here as it would there. A test tool, not a
// product: it follows exactly what our bundle's linker writes (segments,
// rebase and bind opcodes, the export trie) and refuses, with a message,
// anything else, so that a build change it cannot follow fails the tests.
#ifndef TESTS_MACHO_MACHO_LOADER_H
#define TESTS_MACHO_MACHO_LOADER_H

#include <functional>
#include <string>
#include <vector>

// Gives the address of symbol (as the bundle names it, with its leading
// underscore) from the library the bundle names by installName, or sets
// problem and returns nullptr.
using MachOSymbolResolver =
    std::function<void *(const std::string &installName, const std::string &symbol, std::string &problem)>;

// Maps the bundle at path, applies its rebases and binds (lazy ones resolved
// at once) and returns the address of the exported symbol exportName. On any
// failure returns nullptr and sets problem. The mapping stays for the life of
// the process.
void *loadMachOBundle(const std::string &path, const std::string &exportName, const MachOSymbolResolver &resolve,
                      std::string &problem);

// The same, giving the address of every name in exportNames, or an empty
// list on failure.
std::vector<void *> loadMachOBundle(const std::string &path, const std::vector<std::string> &exportNames,
                                    const MachOSymbolResolver &resolve, std::string &problem);

#endif
