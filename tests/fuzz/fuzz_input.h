// The byte format the fuzz targets decode into a call's inputs, and its
// encoder, which turns the shared case table into seed inputs.
//
//   byte 0: input count (mod 8)
//   per input: class byte (low 3 bits: double int32 single int64 logical char
//              int8 uint8; bit 3 complex, bit 4 sparse, bit 5 storage the host
//              copied), dimension count (2 + byte mod 2), one byte per
//              dimension (255: 3,000,000,000; else the byte mod 32), then one
//              value per element: a tag below 240 is the integer tag - 20,
//              240..254 pick a special value, 255 is followed by the 8 bytes
//              of a double.
// Missing bytes read as 0.
#ifndef TESTS_FUZZ_FUZZ_INPUT_H
#define TESTS_FUZZ_FUZZ_INPUT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../support/case_table.h"

std::vector<CaseArgument> decodeFuzzInput(const uint8_t *data, size_t size);
std::vector<uint8_t> encodeFuzzInput(const std::vector<CaseArgument> &arguments);

#endif
