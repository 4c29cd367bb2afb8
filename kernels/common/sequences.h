// Compile-time indices for unrolling over lanes and pairs: a sequence
// 0 .. N-1 to expand a parameter pack from, and an int constant to pass as
// an argument. Our own, so that the kernels include no header of the C++
// library (the macOS bundles compile without one).
#ifndef CONETOOLS_SEQUENCES_H
#define CONETOOLS_SEQUENCES_H

#include <stddef.h>

namespace conetools {
namespace detail {

template <size_t... I>
struct IndexSequence {};

template <size_t N, size_t... I>
struct IndexSequenceOf : IndexSequenceOf<N - 1, N - 1, I...> {};

template <size_t... I>
struct IndexSequenceOf<0, I...> {
    using type = IndexSequence<I...>;
};

// IndexSequence<0, 1, ..., N - 1>.
template <size_t N>
using MakeIndexSequence = typename IndexSequenceOf<N>::type;

template <int V>
struct IntConstant {
    static constexpr int value = V;
};

}  // namespace detail
}  // namespace conetools

#endif
