#include "module_acceptance.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#ifndef _WIN32
#include <elf.h>
#include <link.h>
#endif

#include "../../host/mex_api.h"

namespace {

std::string hexWord(unsigned int word)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", word);
    return text;
}

bool endsWith(const std::string &name, const std::string &suffix)
{
    return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

#ifdef _WIN32
std::vector<std::string> windowsImportedNames(HMODULE module, std::string &problem)
{
    std::vector<std::string> names;
    const unsigned char *base = reinterpret_cast<const unsigned char *>(module);
    const IMAGE_DOS_HEADER *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const IMAGE_NT_HEADERS *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &table = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (table.VirtualAddress == 0)
        return names;
    for (const IMAGE_IMPORT_DESCRIPTOR *library =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + table.VirtualAddress);
         library->Name != 0; ++library) {
        // The lookup table keeps the names; the address table is overwritten
        // with addresses once the module is bound.
        if (library->OriginalFirstThunk == 0) {
            problem = std::string("the import table of ") + reinterpret_cast<const char *>(base + library->Name) +
                      " has no lookup table";
            return names;
        }
        for (const IMAGE_THUNK_DATA *entry =
                 reinterpret_cast<const IMAGE_THUNK_DATA *>(base + library->OriginalFirstThunk);
             entry->u1.AddressOfData != 0; ++entry) {
            if (IMAGE_SNAP_BY_ORDINAL(entry->u1.Ordinal))
                continue;
            names.push_back(reinterpret_cast<const char *>(
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + entry->u1.AddressOfData)->Name));
        }
    }
    return names;
}
#else
std::vector<std::string> elfImportedNames(const std::string &path, std::string &problem)
{
    std::vector<std::string> names;
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto fits = [&](size_t offset, size_t size) { return offset <= bytes.size() && size <= bytes.size() - offset; };
    ElfW(Ehdr) header;
    if (!fits(0, sizeof header) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        problem = path + " is not an ELF file";
        return names;
    }
    std::memcpy(&header, bytes.data(), sizeof header);
    const auto section = [&](size_t index, ElfW(Shdr) &out) {
        const size_t offset = header.e_shoff + index * sizeof out;
        if (index >= header.e_shnum || !fits(offset, sizeof out))
            return false;
        std::memcpy(&out, bytes.data() + offset, sizeof out);
        return true;
    };
    ElfW(Shdr) symbols;
    ElfW(Shdr) strings;
    for (size_t index = 0; section(index, symbols); ++index) {
        if (symbols.sh_type != SHT_DYNSYM)
            continue;
        if (!section(symbols.sh_link, strings) || !fits(symbols.sh_offset, symbols.sh_size) ||
            !fits(strings.sh_offset, strings.sh_size)) {
            problem = path + ": the dynamic symbol table lies outside the file";
            return names;
        }
        for (size_t at = sizeof(ElfW(Sym)); at + sizeof(ElfW(Sym)) <= symbols.sh_size; at += sizeof(ElfW(Sym))) {
            ElfW(Sym) symbol;
            std::memcpy(&symbol, bytes.data() + symbols.sh_offset + at, sizeof symbol);
            if (symbol.st_shndx != SHN_UNDEF || symbol.st_name >= strings.sh_size)
                continue;
            const char *name = bytes.data() + strings.sh_offset + symbol.st_name;
            names.emplace_back(name, strnlen(name, strings.sh_size - symbol.st_name));
        }
        return names;
    }
    problem = path + " has no dynamic symbol table";
    return names;
}
#endif

std::string interfaceProblem(unsigned int interfaceWord, const std::vector<std::string> &importedNames)
{
    if (interfaceWord != HOST_INTERFACE_UNSTATED && interfaceWord != HOST_INTERFACE_SEPARATE_COMPLEX_32 &&
        interfaceWord != HOST_INTERFACE_LAST_SEPARATE_COMPLEX && interfaceWord != HOST_INTERFACE_INTERLEAVED_COMPLEX)
        return "asks for interface " + hexWord(interfaceWord) + ", which no host knows";
    if (interfaceWord == HOST_INTERFACE_LAST_SEPARATE_COMPLEX)
        return "";
    for (const std::string &name : importedNames) {
        if (endsWith(name, "_730"))
            return "imports " + name + " but asks for interface " + hexWord(interfaceWord) + ", not " +
                   hexWord(HOST_INTERFACE_LAST_SEPARATE_COMPLEX) + ", whose name it is";
    }
    return "";
}
