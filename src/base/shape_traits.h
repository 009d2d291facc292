#pragma once
// Recognisers for the standard shapes that the form engines (JSON writer and reader, hashing) treat
// alike: optionals, unions, owning pointers, fixed-length sequences and plain integers.

#include <array>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/box.h"

namespace npu::base::shape_traits {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... Ts>
struct IsVariant<std::variant<Ts...>> : std::true_type {};

template <class T>
struct IsBox : std::false_type {};
template <class T>
struct IsBox<Box<T>> : std::true_type {};

template <class T>
struct IsErasedBox : std::false_type {};
template <class T>
struct IsErasedBox<ErasedBox<T>> : std::true_type {};

template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStdArray : std::false_type {};
template <class T, std::size_t N>
struct IsStdArray<std::array<T, N>> : std::true_type {};

template <class T>
struct IsTupleLike : std::false_type {};
template <class A, class B>
struct IsTupleLike<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct IsTupleLike<std::tuple<Ts...>> : std::true_type {};

// Sequences whose length is part of the type: std::array, std::pair, std::tuple.
template <class T>
struct IsFixedArray : std::false_type {};
template <class T, std::size_t N>
struct IsFixedArray<std::array<T, N>> : std::true_type {};
template <class A, class B>
struct IsFixedArray<std::pair<A, B>> : std::true_type {};
template <class... Ts>
struct IsFixedArray<std::tuple<Ts...>> : std::true_type {};

// Integers written as numbers; bool and char are not among them.
template <class T>
concept Integer = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

}  // namespace npu::base::shape_traits
