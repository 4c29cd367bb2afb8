// The kernel tests' main: Google Test's own flags, then --cases DIR, the
// folder of the shared case table.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "case_files.h"

namespace {
std::string caseFolder;
}

std::string caseFile(const char *name)
{
    return caseFolder + "/" + name;
}

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);  // takes its flags out of argv
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--cases") == 0)
            caseFolder = argv[i + 1];
    if (caseFolder.empty()) {
        std::fprintf(stderr, "usage: %s [test flags] --cases DIR\n", argv[0]);
        return 2;
    }
    return RUN_ALL_TESTS();
}
