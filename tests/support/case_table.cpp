#include "case_table.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string trim(const std::string &text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    // A character to keep exists by now, so last is not before first and the length is at least 1.
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Empty parts between separators are kept, so "a,,b" gives three parts; empty text gives none.
std::vector<std::string> split(const std::string &text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, separator))
        parts.push_back(part);
    // getline yields nothing after a final separator: "a;" would give one part, so the empty
    // second one is added here.
    if (!text.empty() && text.back() == separator)
        parts.push_back("");
    return parts;
}

std::vector<std::string> words(const std::string &text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string word;
    while (stream >> word)
        result.push_back(word);
    return result;
}

CaseValue parseValue(const std::string &token, const std::string &where)
{
    // Only this exact spelling sets anyNaN. A NaN given as hex bits keeps its sign and payload and
    // has to match them.
    if (token == "nan")
        return {std::nan(""), true};
    if (token == "inf")
        return {HUGE_VAL, false};
    if (token == "-inf")
        return {-HUGE_VAL, false};
    // 18 characters are "0x" and 16 digits, taken as the bit pattern: 0x3ff0000000000000 gives
    // 1.0. Shorter hex falls through to strtod, which reads it as a number, so 0x10 gives 16.
    if (token.size() == 18 && token.compare(0, 2, "0x") == 0) {
        const uint64_t bits = std::strtoull(token.c_str() + 2, nullptr, 16);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return {value, false};
    }
    char *end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    // strtod stops at the first character it cannot use, so "1.5z" leaves end at 'z' and is
    // rejected. An empty token also ends at the terminator and needs its own test.
    if (token.empty() || *end != '\0')
        throw std::runtime_error(where + ": bad value '" + token + "'");
    return {value, false};
}

std::vector<CaseValue> parseValues(const std::string &text, const std::string &where)
{
    std::vector<CaseValue> values;
    if (text == "[]")
        return values;
    for (const std::string &item : split(text, ',')) {
        // Without a star, substr(0, npos) takes the whole item and it counts once. "1,0*3" gives
        // the four values 1, 0, 0, 0.
        const size_t star = item.find('*');
        const CaseValue value = parseValue(item.substr(0, star), where);
        const long copies = star == std::string::npos ? 1 : std::strtol(item.c_str() + star + 1, nullptr, 10);
        for (long i = 0; i < copies; ++i)
            values.push_back(value);
    }
    return values;
}

CaseArgument parseArgument(const std::string &field, const std::string &where)
{
    const std::vector<std::string> parts = words(field);
    if (parts.size() != 3 && parts.size() != 4)
        throw std::runtime_error(where + ": argument needs 'label class [dims] values': " + field);
    CaseArgument argument;
    argument.label = parts[0];
    // "double+sparse" gives the class "double" and one modifier. words never yields an empty
    // token, so classParts[0] exists.
    std::vector<std::string> classParts = split(parts[1], '+');
    argument.className = classParts[0];
    for (size_t i = 1; i < classParts.size(); ++i) {
        if (classParts[i] == "complex")
            argument.complex = true;
        else if (classParts[i] == "sparse")
            argument.sparse = true;
        else if (classParts[i] == "copied")
            argument.copied = true;
        else
            throw std::runtime_error(where + ": unknown modifier " + classParts[i]);
    }
    // The values are the last word whether or not dimensions precede them, so a list must hold no
    // spaces.
    argument.values = parseValues(parts.back(), where);
    if (parts.size() == 4) {
        for (const std::string &extent : split(parts[2], 'x'))
            argument.dims.push_back(std::strtoll(extent.c_str(), nullptr, 10));
    } else {
        // Without dimensions the argument is a column: five values make it 5x1.
        argument.dims = {static_cast<int64_t>(argument.values.size()), 1};
    }
    // The extents must multiply to the number of values listed: 2x3 needs six, and 0x3 goes with
    // [].
    int64_t count = 1;
    for (int64_t extent : argument.dims)
        count *= extent;
    if (count != static_cast<int64_t>(argument.values.size()))
        throw std::runtime_error(where + ": " + argument.label + " has dimensions for " + std::to_string(count) +
                                 " values but lists " + std::to_string(argument.values.size()));
    return argument;
}

// Whether this processor makes +NaN where arithmetic makes a NaN from
// operands that hold none: it makes one (the operands volatile, so that the
// compiler cannot fold the subtraction into a NaN of its own choosing).
bool makesPlusNaN()
{
    volatile double infinity = HUGE_VAL;
    const double made = infinity - infinity;
    uint64_t bits;
    std::memcpy(&bits, &made, sizeof bits);
    return (bits >> 63) == 0;
}

// "target@plusnan" expectations replace the plain ones of their target on
// processors that make +NaN, and are dropped elsewhere.
void keepThisProcessorsExpectations(TableCase &entry)
{
    const std::string marker = "@plusnan";
    const bool plusNaN = makesPlusNaN();
    std::vector<CaseExpectation> kept;
    for (const CaseExpectation &expectation : entry.expectations) {
        const std::string &target = expectation.target;
        const bool marked = target.size() > marker.size() &&
                            target.compare(target.size() - marker.size(), marker.size(), marker) == 0;
        if (!marked) {
            bool replaced = false;
            for (const CaseExpectation &other : entry.expectations)
                replaced = replaced || (plusNaN && other.target == target + marker);
            if (!replaced)
                kept.push_back(expectation);
        } else if (plusNaN) {
            kept.push_back({target.substr(0, target.size() - marker.size()), expectation.values});
        }
    }
    entry.expectations = kept;
}

}  // namespace

// Gives the first argument with this label, or null. The pointer leads into arguments and holds
// only while that vector is unchanged.
const CaseArgument *TableCase::argument(const std::string &label) const
{
    for (const CaseArgument &candidate : arguments) {
        if (candidate.label == label)
            return &candidate;
    }
    return nullptr;
}

std::vector<TableCase> readCaseTable(const std::string &path)
{
    std::ifstream file(path);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    std::vector<TableCase> cases;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        const std::string content = trim(line);
        // Skipped lines have already been counted, so reported positions match the file. A '#'
        // starts a comment only as the first character that is not blank.
        if (content.empty() || content[0] == '#')
            continue;
        const std::string where = path + ":" + std::to_string(lineNumber);
        std::vector<std::string> fields = split(content, ';');
        for (std::string &field : fields)
            field = trim(field);
        // The shortest row that passes is module, name and "=>".
        if (fields.size() < 3)
            throw std::runtime_error(where + ": too few fields");
        TableCase entry;
        entry.module = fields[0];
        entry.name = fields[1];
        entry.source = where;
        // i outlives the loop: it stops on "=>", and the expectations are read from the field
        // after it.
        size_t i = 2;
        for (; i < fields.size() && fields[i] != "=>"; ++i)
            entry.arguments.push_back(parseArgument(fields[i], where));
        if (i == fields.size())
            throw std::runtime_error(where + ": no '=>' before the expectations");
        for (++i; i < fields.size(); ++i) {
            const std::string &field = fields[i];
            // The key ends at the first space: "y 1,2" gives "y" and "1,2". With no space the
            // whole field is the key and rest is empty.
            const size_t space = field.find(' ');
            const std::string key = field.substr(0, space);
            const std::string rest = space == std::string::npos ? "" : trim(field.substr(space + 1));
            if (key == "error") {
                entry.expectsError = true;
                // "-" expects an error raised with an empty identifier, which is what mexErrMsgTxt
                // passes on.
                entry.errorIdentifier = rest == "-" ? "" : rest;
            } else if (key == "message") {
                entry.checksMessage = true;
                entry.message = rest;
            } else {
                entry.expectations.push_back({key, parseValues(rest, where)});
            }
        }
        keepThisProcessorsExpectations(entry);
        cases.push_back(entry);
    }
    return cases;
}

std::vector<double> valuesOf(const CaseArgument &argument)
{
    std::vector<double> values;
    for (const CaseValue &value : argument.values)
        values.push_back(value.value);
    return values;
}

bool sameBits(const CaseValue &expected, double actual)
{
    if (expected.anyNaN)
        return std::isnan(actual);
    // Comparing bits tells -0 from 0, which == would treat as equal, and lets a NaN match itself.
    return bitsOf(expected.value) == bitsOf(actual);
}

std::string describe(double value)
{
    char text[64];
    // 17 significant digits identify any finite double; the hex form also shows the sign and
    // payload of a NaN.
    std::snprintf(text, sizeof text, "%.17g (0x%016llx)", value, static_cast<unsigned long long>(bitsOf(value)));
    return text;
}
