// The catalogue's sample values, expanded from the table through the payloads' field
// descriptions.
#include "aten/samples.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "aten/visit.h"

namespace npu::aten {

namespace {

using ir_common::SymExpr;
using ir_common::SymExprBinOp;
using ir_common::TensorIndex;

// Empty tag that carries a type, so the sample list is picked by overload resolution on the
// argument; C++ cannot overload on a return type alone.
template <class T>
struct SampleTag {};

std::vector<std::int64_t> samples_of(SampleTag<std::int64_t>) {
  return {0, -1, 3, std::numeric_limits<std::int64_t>::min(),
          std::numeric_limits<std::int64_t>::max()};
}

std::vector<double> samples_of(SampleTag<double>) {
  // Integral values keep ".0", small and large magnitudes switch to exponent notation.
  return {0.5, 1.0, -0.0, 0.00001, 1e-7, 1e16, 0.1, -2.5e300};
}

std::vector<bool> samples_of(SampleTag<bool>) { return {false, true}; }

std::vector<std::string> samples_of(SampleTag<std::string>) {
  // The explicit length 9 keeps the embedded null character and the text after it; built from the
  // bare literal, the string would end after "nul".
  return {"tanh", "", "say \"hi\"\nback\\slash\ttab", std::string("nul\0bell\x07", 9),
          "caf\xc3\xa9"};
}

std::vector<ScalarType> samples_of(SampleTag<ScalarType>) {
  std::vector<ScalarType> all;
  // Casting the index relies on the enumerators running from 0 without gaps, up to the number of
  // names.
  for (std::size_t i = 0; i < enum_names(ScalarType{}).size(); ++i) {
    all.push_back(static_cast<ScalarType>(i));
  }
  return all;
}

std::vector<Device> samples_of(SampleTag<Device>) {
  return {Device::cpu(), Device::cuda(0), Device::cuda(std::numeric_limits<std::uint64_t>::max()),
          Device(device::Mps{}), Device(device::Vulkan{})};
}

std::vector<TensorOptions> samples_of(SampleTag<TensorOptions>) {
  // Every element type, every device form.
  const std::vector<ScalarType> kinds = samples_of(SampleTag<ScalarType>{});
  const std::vector<Device> devices = samples_of(SampleTag<Device>{});
  std::vector<TensorOptions> all;
  // One value per element type, with the five devices taken in turn: kind 4 gets the last device
  // and kind 5 starts again at the first. Pairing them this way avoids the full cross product.
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    all.push_back(TensorOptions{kinds[i], devices[i % devices.size()]});
  }
  return all;
}

std::vector<Scalar> samples_of(SampleTag<Scalar>) {
  return {Scalar::of_int(1),       Scalar::of_int(-3),
          Scalar::of_int(std::numeric_limits<std::int64_t>::min()),
          Scalar::of_float(0.5),   Scalar::of_float(1.0),
          Scalar::of_float(1e-7),  Scalar::of_bool(true),
          Scalar::of_bool(false)};
}

std::vector<TensorIndex> samples_of(SampleTag<TensorIndex>) {
  // The last two indices do not fit a signed 64-bit integer, so a reader that goes through one
  // fails on them.
  return {TensorIndex{0}, TensorIndex{12}, TensorIndex{(std::uint64_t{1} << 63) + 5},
          TensorIndex{std::numeric_limits<std::uint64_t>::max()}};
}

std::vector<SymExpr> samples_of(SampleTag<SymExpr>) {
  // Used as a sample itself and again as the left operand of the product below, which makes that
  // last sample a nested one.
  const SymExpr sum =
      SymExpr::raw_binop(SymExprBinOp::Add, SymExpr::var("s0"), SymExpr::constant(4));
  return {SymExpr::constant(4),
          SymExpr::var("s0"),
          SymExpr::constant(-7),
          sum,
          SymExpr::raw_binop(SymExprBinOp::Mul, sum,
                             SymExpr::raw_binop(SymExprBinOp::Add, SymExpr::var("q\"\n"),
                                                SymExpr::constant(
                                                    std::numeric_limits<std::int64_t>::min())))};
}

// Lists: empty, one element, and every sample of the element type at once.
template <class T>
std::vector<std::vector<T>> samples_of(SampleTag<std::vector<T>>) {
  // The element type's list must not be empty, since front() is taken from it. For int64 the
  // result is an empty list, {0}, and all five values together.
  std::vector<T> items = samples_of(SampleTag<T>{});
  return {{}, {items.front()}, items};
}

// Optionals: absent, then every sample of the type present.
template <class T>
std::vector<std::optional<T>> samples_of(SampleTag<std::optional<T>>) {
  std::vector<std::optional<T>> all = {std::nullopt};
  // auto&& also binds the proxy objects that iterating a std::vector<bool> yields, which auto&
  // would reject. An optional bool gets three samples: absent, false, true.
  for (auto&& item : samples_of(SampleTag<T>{})) all.emplace_back(std::move(item));
  return all;
}

// Appends the values of one payload type. With a list field (3 samples) followed by a bool field
// (2 samples), three values result: the empty list with true, the one-element list with false, the
// full list with true.
template <class P>
void append_samples(std::vector<Aten>& out) {
  // Static storage lets the outer lambda, which captures only `out`, use the description.
  static constexpr auto description = P::describe();
  std::apply(
      [&out](const auto&... field) {
        // Each attribute's samples, in field order.
        auto lists = std::make_tuple(
            samples_of(SampleTag<std::remove_cvref_t<decltype(field.get(std::declval<P&>()))>>{})...);
        // Starting at 1 gives a payload without described fields its single value.
        std::size_t count = 1;
        std::apply([&count](const auto&... list) { ((count = std::max(count, list.size())), ...); },
                   lists);
        for (std::size_t j = 0; j < count; ++j) {
          P payload{};
          // Expands over the field positions, because both the accessor and the sample list are
          // tuple elements and need a compile-time index. The modulo wraps the shorter lists and
          // requires each list to be non-empty.
          [&]<std::size_t... I>(std::index_sequence<I...>) {
            ((std::get<I>(description.fields).get(payload) =
                  std::get<I>(lists)[(I + j) % std::get<I>(lists).size()]),
             ...);
          }(std::make_index_sequence<sizeof...(field)>{});
          out.emplace_back(std::move(payload));
        }
      },
      description.fields);
}

}  // namespace

std::vector<Aten> aten_samples() {
  std::vector<Aten> all;
  for (std::size_t i = 0; i < kAtenVariantCount; ++i) {
    // Turns the runtime index into the payload type, so a new variant is covered without an edit
    // here, provided each of its field types has a samples_of overload.
    visit_kind(static_cast<AtenKind>(i),
               [&all]<class P>(std::type_identity<P>) { append_samples<P>(all); });
  }
  return all;
}

}  // namespace npu::aten
