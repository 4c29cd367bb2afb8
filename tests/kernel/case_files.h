// Where the kernel tests find the shared case table: the folder passed as
// --cases DIR (kernel_test_main.cpp), so that a run on another machine can
// name the copy it made.
#ifndef TESTS_KERNEL_CASE_FILES_H
#define TESTS_KERNEL_CASE_FILES_H

#include <string>

// NAME in the case folder, e.g. caseFile("projection.cases").
std::string caseFile(const char *name);

#endif
