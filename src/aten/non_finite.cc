/*
 * Searches an operator's attributes for a NaN or infinity by walking the field description of its
 * payload. Each field's type decides at compile time how it is searched, with optionals and lists
 * unwrapped recursively.
 */
#include "aten/non_finite.h"

#include <cmath>
#include <tuple>
#include <type_traits>

#include "aten/visit.h"

namespace npu::aten {

namespace {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// The first non-finite float a member holds; other types hold none.
template <class M>
std::optional<double> non_finite_in(const M& member) {
  if constexpr (std::is_same_v<M, double>) {
    if (!std::isfinite(member)) return member;
  } else if constexpr (std::is_same_v<M, Scalar>) {
    // A scalar holding another alternative falls through to the empty result.
    if (const auto* f = std::get_if<scalar::Float>(&member.value)) return non_finite_in(f->value);
  } else if constexpr (IsOptional<M>::value) {
    if (member) return non_finite_in(*member);
  } else if constexpr (IsVector<M>::value) {
    // Stops at the first hit, so a list [1.0, inf, nan] reports inf.
    for (const auto& element : member) {
      if (auto found = non_finite_in(element)) return found;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<NonFiniteAttribute> first_non_finite_attribute(const Aten& aten) {
  return visit(aten, [](const auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    static constexpr auto description = P::describe();
    std::optional<NonFiniteAttribute> found;
    auto check = [&](const auto& field) {
      // The fold below still calls this for the remaining fields; without the early return a later
      // hit would replace the first.
      if (found) return;
      if (const auto value = non_finite_in(field.get(payload))) {
        found = NonFiniteAttribute{field.name, *value};
      }
    };
    std::apply([&](const auto&... fields) { (check(fields), ...); }, description.fields);
    return found;
  });
}

}  // namespace npu::aten
