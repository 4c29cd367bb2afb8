// The shared table of cases (tests/cases/*.cases), read by every C++ runner.
//
// One case per line, fields separated by ';':
//   module ; name ; argument ; argument ; ... ; => ; expectation ; ...
// argument:    label class[+complex|+sparse|+copied] [RxC[xD...]] values
// expectation: y values | label values | error identifier-or-'-' | message text
// values:      comma-separated numbers, nan, inf, -inf, -0, 0x<16 hex digits>
//              (exact bits), v*N (N copies of v), or [] for none.
// An expected 'nan' matches any NaN; everything else is compared bit for bit.
// An expectation whose target ends in '@plusnan' (y@plusnan) holds in place
// of the plain one on processors where a NaN that arithmetic makes from
// operands that hold none (inf - inf, 0 * inf, inf / inf) is +NaN
// (0x7ff8000000000000: ARM, POWER, z), where x86 makes -NaN
// (0xfff8000000000000). The runner tells which by making one.
#ifndef TESTS_SUPPORT_CASE_TABLE_H
#define TESTS_SUPPORT_CASE_TABLE_H

#include "../../kernels/common/bits.h"
#include <cstdint>
#include <string>
#include <vector>

struct CaseValue {
    double value;
    bool anyNaN;  // written as 'nan': any NaN matches
};

struct CaseArgument {
    std::string label;
    std::string className;
    bool complex = false;
    bool sparse = false;
    bool copied = false;  // storage a host had to copy: in-place writes would be lost
    std::vector<int64_t> dims;
    std::vector<CaseValue> values;
};

struct CaseExpectation {
    std::string target;  // "y" or an argument label
    std::vector<CaseValue> values;
};

struct TableCase {
    std::string module;
    std::string name;
    std::string source;  // file:line
    std::vector<CaseArgument> arguments;
    std::vector<CaseExpectation> expectations;
    bool expectsError = false;
    std::string errorIdentifier;
    bool checksMessage = false;
    std::string message;

    const CaseArgument *argument(const std::string &label) const;
};

// Reads every case of the file; throws std::runtime_error naming the line on
// a malformed row.
std::vector<TableCase> readCaseTable(const std::string &path);

// An argument's values as plain doubles (its bits when written as hex).
std::vector<double> valuesOf(const CaseArgument &argument);

using conetools::detail::bitsOf;
bool sameBits(const CaseValue &expected, double actual);
std::string describe(double value);

#endif
