#include "tu/fetch/type_conversion.h"

#include <initializer_list>

#include "base/check.h"
#include "base/debug.h"
#include "config/global_config.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch/messages.h"

namespace npu::tu {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;

constexpr std::uint32_t conversion_kind_set(std::initializer_list<ElementKind> kinds) {
  std::uint32_t set = 0;
  for (ElementKind kind : kinds) set |= std::uint32_t{1} << static_cast<unsigned>(kind);
  return set;
}

constexpr bool conversion_set_holds(std::uint32_t set, ElementKind kind) {
  return ((set >> static_cast<unsigned>(kind)) & 1U) != 0;
}

struct FetchConversionRow {
  std::uint8_t code;
  std::uint32_t from;
  std::uint32_t to;
};

constexpr std::uint32_t kFour =
    conversion_kind_set({ElementKind::RawInt4, ElementKind::Int4, ElementKind::DoubleInt4});
constexpr std::uint32_t kInt32 = conversion_kind_set({ElementKind::RawInt32, ElementKind::Int32});

// The fetch unit's conversions; the first row that holds both types decides.
constexpr FetchConversionRow kFetchConversionRows[] = {
    {1, kFour, conversion_kind_set({ElementKind::RawInt5})},
    {2, kFour, kInt32},
    {3, conversion_kind_set({ElementKind::RawInt8, ElementKind::Int8}),
     conversion_kind_set({ElementKind::RawInt9})},
    {4, conversion_kind_set({ElementKind::Bool, ElementKind::RawInt8, ElementKind::Int8}), kInt32},
    {5, conversion_kind_set({ElementKind::RawInt16}), kInt32},
    {6, conversion_kind_set({ElementKind::Float8e4m3}),
     conversion_kind_set({ElementKind::Float32})},
    {7, conversion_kind_set({ElementKind::Float8e5m2}),
     conversion_kind_set({ElementKind::Float32})},
    {8, conversion_kind_set({ElementKind::Bfloat16}), conversion_kind_set({ElementKind::Float32})},
    {9, conversion_kind_set({ElementKind::Float16}), conversion_kind_set({ElementKind::Float32})},
    {10, conversion_kind_set({ElementKind::Float32}), conversion_kind_set({ElementKind::Bfloat16})},
    {11, kFour, conversion_kind_set({ElementKind::RawInt9})},
    {12, conversion_kind_set({ElementKind::RawInt16}), conversion_kind_set({ElementKind::RawInt9})},
    {13, conversion_kind_set({ElementKind::Float8e4m3}),
     conversion_kind_set({ElementKind::Bfloat16})},
    {14, conversion_kind_set({ElementKind::Float8e5m2}),
     conversion_kind_set({ElementKind::Bfloat16})},
};

struct ZeroPointConversionRow {
  ElementKind from;
  ElementKind to;
  std::uint8_t code;
};

// A loop with zero points converts only these sequencer/output pairs.
constexpr ZeroPointConversionRow kZeroPointConversionRows[] = {
    {ElementKind::RawInt4, ElementKind::RawInt5, 1},
    {ElementKind::RawInt4, ElementKind::RawInt9, 11},
    {ElementKind::RawInt4, ElementKind::RawInt32, 2},
    {ElementKind::RawInt8, ElementKind::RawInt9, 3},
    {ElementKind::RawInt8, ElementKind::RawInt32, 4},
};

// The raw kind of a quantised kind that shares its storage; the kind itself
// otherwise.
ElementKind storage_kind(ElementKind kind) {
  switch (kind) {
    case ElementKind::Int4:
      return ElementKind::RawInt4;
    case ElementKind::Int8:
      return ElementKind::RawInt8;
    case ElementKind::Uint8:
      return ElementKind::RawUint8;
    case ElementKind::Int32:
      return ElementKind::RawInt32;
    default:
      return kind;
  }
}

base::Result<std::uint8_t> zero_point_conversion_code(const ElementType &from,
                                                      const ElementType &to) {
  for (const ZeroPointConversionRow &row : kZeroPointConversionRows) {
    if (row.from == from.kind() && row.to == to.kind()) return row.code;
  }
  NPU_BAIL(message::kUnsupportedZeroPointConversion, base::dbg(from), base::dbg(to));
}

}  // namespace

bool same_storage_type(const ElementType &a, const ElementType &b) {
  return storage_kind(a.kind()) == storage_kind(b.kind());
}

base::Result<std::uint8_t> fetch_type_conversion_code(const ElementType &from,
                                                      const ElementType &to) {
  if (same_storage_type(from, to)) return std::uint8_t{0};
  for (const FetchConversionRow &row : kFetchConversionRows) {
    if (conversion_set_holds(row.from, from.kind()) && conversion_set_holds(row.to, to.kind())) {
      return row.code;
    }
  }
  NPU_BAIL(message::kUnsupportedFetchConversion, base::dbg(from), base::dbg(to));
}

base::Result<std::uint8_t> FetchSequencer::type_conversion() const {
  if (const auto *zero_points =
          std::get_if<fetch_mode::TensorLoopWithZeropoints>(&fetch_mode.value)) {
    if (!config::global_config().is_corvane_s()) NPU_BAIL(message::kOnlyCorvaneS);
    if (!std::holds_alternative<fetch_conversion::None>(conversion.value)) {
      NPU_BAIL(message::kExpectConversionNone, base::dbg(conversion));
    }
    return zero_point_conversion_code(sequencer.element_type, zero_points->output_element_type);
  }
  const ElementType *to = nullptr;
  if (const auto *per_tensor =
          std::get_if<fetch_conversion::DequantizePerTensor>(&conversion.value)) {
    to = &per_tensor->element_type;
  } else if (const auto *per_axis =
                 std::get_if<fetch_conversion::DequantizePerAxis>(&conversion.value)) {
    to = &per_axis->element_type;
  } else {
    return std::uint8_t{0};
  }
  const ElementType from = fetched_element_type();
  if (same_storage_type(from, *to)) NPU_BAIL(message::kConversionShouldBeNone);
  return fetch_type_conversion_code(from, *to);
}

}  // namespace npu::tu
