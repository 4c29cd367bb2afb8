// What a careful host checks of a current-interface module after loading it
// and before its first call: which names it imports, and whether the
// interface word its mexfilerequiredapiversion stores is one the host knows
// and fits those imports. A module that fails is refused, never called.
#ifndef TESTS_RUNNER_MODULE_ACCEPTANCE_H
#define TESTS_RUNNER_MODULE_ACCEPTANCE_H

#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// The names a loaded Windows module imports by name, from its import table
// in memory; sets problem when the table cannot be read.
std::vector<std::string> windowsImportedNames(HMODULE module, std::string &problem);
#else
// The undefined dynamic symbols of the ELF shared object at path, without
// version suffixes; sets problem when the file cannot be read as one.
std::vector<std::string> elfImportedNames(const std::string &path, std::string &problem);
#endif

// Why a host refuses a module whose query stored interfaceWord and that
// imports importedNames ("" when it accepts it): the word is none a host
// knows, or the module imports _730 names under a word other than the last
// separate-complex interface, whose names they are.
std::string interfaceProblem(unsigned int interfaceWord, const std::vector<std::string> &importedNames);

#endif
