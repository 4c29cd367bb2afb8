/*
 * Builds host arrays from table arguments and copies their bytes for later comparison.
 * makeStandinArray creates the array, then storeAs writes each value through converted in the
 * element type its class name selects. snapshot reads the same storage back as raw bytes.
 */
#include "standin_inputs.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

template <typename T>
T converted(double value)
{
    if (!std::numeric_limits<T>::is_integer)
        return static_cast<T>(value);
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // The limits are tested before the cast because casting a double outside the integer's range
    // is undefined. For int8, 300 gives 127 and -300 gives -128. The int64 maximum becomes 2^63 as
    // a double, so >= is needed to catch that value.
    if (rounded <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

template <typename T>
void storeAs(void *data, size_t index, double value)
{
    const T element = converted<T>(value);
    std::memcpy(static_cast<unsigned char *>(data) + index * sizeof(T), &element, sizeof(T));
}

}  // namespace

mxArray *makeStandinArray(const CaseArgument &argument)
{
    mxArray *array = standinCreateArray(argument.className.c_str(), static_cast<int>(argument.dims.size()),
                                        argument.dims.data(), argument.complex, argument.sparse);
    void *data = standinRealData(array);
    const std::string &name = argument.className;
    for (size_t i = 0; i < argument.values.size(); ++i) {
        const double value = argument.values[i].value;
        if (name == "double") storeAs<double>(data, i, value);
        else if (name == "single") storeAs<float>(data, i, value);
        else if (name == "int32") storeAs<int32_t>(data, i, value);
        else if (name == "int64") storeAs<int64_t>(data, i, value);
        else if (name == "uint32") storeAs<uint32_t>(data, i, value);
        else if (name == "int8") storeAs<int8_t>(data, i, value);
        else if (name == "char") storeAs<uint16_t>(data, i, value);
        else storeAs<uint8_t>(data, i, value);
        if (argument.complex)
            storeAs<double>(standinImagData(array), i, 1.0);
    }
    if (argument.copied)
        standinSetWritesReachCaller(array, 0);
    return array;
}

std::vector<unsigned char> snapshot(mxArray *array)
{
    const size_t bytes = standinByteCount(array);
    // The second half is for imaginary bytes and stays zero for a real array, so two snapshots of
    // one array compare directly.
    std::vector<unsigned char> copy(2 * bytes);
    if (bytes > 0) {
        std::memcpy(copy.data(), standinRealData(array), bytes);
        if (standinImagData(array) != nullptr)
            std::memcpy(copy.data() + bytes, standinImagData(array), bytes);
    }
    return copy;
}
