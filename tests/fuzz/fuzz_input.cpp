/*
 * Turns arbitrary bytes into the arguments of one call, and arguments back into such bytes.
 * Decoding pulls bytes through a cursor that yields 0 past the end, so input of any length
 * decodes, to at most seven arguments of at most 4096 values each. Both directions share the class
 * table, and the encoder has to mirror the decoder's field order and tag ranges.
 */
#include "fuzz_input.h"

#include <cmath>
#include <cstring>

namespace {

// A name's index is its code in the low three bits of the kind byte, so reordering the names
// changes what kept inputs mean.
const char *const classNames[] = {"double", "int32", "single", "int64", "logical", "char", "int8", "uint8"};
const int64_t hugeDimension = 3000000000LL;
const size_t largestCount = 4096;

double specialValue(int index)
{
    const uint64_t payloadNaN = 0x7ff8000000000123ULL;
    double payload;
    std::memcpy(&payload, &payloadNaN, sizeof payload);
    // Tags 240 to 254 pick these by position, so the order and the count of 15 belong to the byte
    // format.
    const double specials[] = {std::nan(""), -0.0, HUGE_VAL, -HUGE_VAL, 0.5, 1e300, payload, 1e-300,
                               -1e300, 2147483647.0, -2147483648.0, 1.5, 4.9e-324, -2.5, 1e200};
    return specials[index % 15];
}

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
};

}  // namespace

std::vector<CaseArgument> decodeFuzzInput(const uint8_t *data, size_t size)
{
    Reader reader{data, size};
    std::vector<CaseArgument> arguments;
    const int count = reader.byte() % 8;
    for (int input = 0; input < count; ++input) {
        CaseArgument argument;
        argument.label = "input" + std::to_string(input);
        const uint8_t kind = reader.byte();
        argument.className = classNames[kind & 7];
        argument.complex = (kind & 8) != 0 && argument.className == "double";
        argument.sparse = (kind & 16) != 0 && argument.className == "double";
        argument.copied = (kind & 32) != 0;
        const int dimensionCount = 2 + reader.byte() % 2;
        size_t elements = 1;
        for (int d = 0; d < dimensionCount; ++d) {
            const uint8_t extent = reader.byte();
            argument.dims.push_back(extent == 255 ? hugeDimension : extent % 32);
        }
        // Three huge extents wrap a 64-bit product, but each has the factor 2^9, so what remains
        // is a nonzero multiple of 2^27 and still exceeds largestCount.
        for (int64_t extent : argument.dims)
            elements = extent == 0 ? 0 : elements * static_cast<size_t>(extent);
        if (elements > largestCount) {  // keep runs small: a huge array becomes an empty one
            // Only the last extent is cleared: {3000000000, 2} becomes {3000000000, 0}, which
            // keeps its huge first extent but holds no values.
            argument.dims.back() = 0;
            elements = 0;
        }
        for (size_t i = 0; i < elements; ++i) {
            const uint8_t tag = reader.byte();
            double value;
            if (tag < 240) {
                value = tag - 20;
            } else if (tag < 255) {
                value = specialValue(tag - 240);
            } else {
                uint64_t bits = 0;
                for (int b = 0; b < 8; ++b)
                    bits |= static_cast<uint64_t>(reader.byte()) << (8 * b);
                std::memcpy(&value, &bits, sizeof value);
            }
            argument.values.push_back({value, false});
        }
        arguments.push_back(argument);
    }
    return arguments;
}

std::vector<uint8_t> encodeFuzzInput(const std::vector<CaseArgument> &arguments)
{
    std::vector<uint8_t> bytes;
    bytes.push_back(static_cast<uint8_t>(arguments.size()));
    for (const CaseArgument &argument : arguments) {
        uint8_t kind = 0;
        for (uint8_t c = 0; c < 8; ++c) {
            if (argument.className == classNames[c])
                kind = c;
        }
        kind |= (argument.complex ? 8 : 0) | (argument.sparse ? 16 : 0) | (argument.copied ? 32 : 0);
        bytes.push_back(kind);
        bytes.push_back(static_cast<uint8_t>(argument.dims.size() == 3 ? 1 : 0));
        // An extent above 31 does not fit the mod 32 form and reads back as hugeDimension.
        for (size_t d = 0; d < argument.dims.size() && d < 3; ++d)
            bytes.push_back(argument.dims[d] > 31 ? 255 : static_cast<uint8_t>(argument.dims[d]));
        for (const CaseValue &value : argument.values) {
            const double v = value.value;
            // Tag 20 would bring -0.0 back as +0, so it goes out as raw bits, as does a NaN, which
            // fails v == floor(v). The top value 219 becomes tag 239, the last one below the
            // special values.
            const bool smallInteger = v == std::floor(v) && v >= -20 && v <= 219 && !(v == 0 && std::signbit(v));
            if (smallInteger) {
                bytes.push_back(static_cast<uint8_t>(v + 20));
                continue;
            }
            bytes.push_back(255);
            uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            for (int b = 0; b < 8; ++b)
                bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
        }
    }
    return bytes;
}
