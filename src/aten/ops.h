#pragma once
// The payload structs of the aten catalogue (one per variant, in namespace npu::aten::op), the
// variant kinds with their names, and the room that holds any payload, all expanded from the
// table of aten/catalogue.h. A payload prints, writes and reads by its field description; the
// forms of the payloads with attributes are compiled once, in ops_debug.cc, ops_json.cc and
// ops_read.cc.

#include <algorithm>
#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "aten/catalogue.h"
#include "aten/value_types.h"
#include "base/describe.h"
#include "base/forms.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/tensor/tensor.h"

namespace npu::aten {

#define NPU_ATEN_NO_FIELD(name, Type)
#define NPU_ATEN_NO_END()
// The variant kinds in declaration order; the value is the variant index.
enum class AtenKind : std::uint8_t {
#define NPU_ATEN_KIND(Name) Name,
  NPU_ATEN_CATALOGUE(NPU_ATEN_KIND, NPU_ATEN_KIND, NPU_ATEN_NO_FIELD, NPU_ATEN_NO_END)
#undef NPU_ATEN_KIND
};

// The variant names, by kind.
inline constexpr std::array kAtenNames = {
#define NPU_ATEN_NAME(Name) std::string_view(#Name),
    NPU_ATEN_CATALOGUE(NPU_ATEN_NAME, NPU_ATEN_NAME, NPU_ATEN_NO_FIELD, NPU_ATEN_NO_END)
#undef NPU_ATEN_NAME
};
inline constexpr std::size_t kAtenVariantCount = kAtenNames.size();

constexpr std::string_view aten_name(AtenKind kind) {
  return kAtenNames[static_cast<std::size_t>(kind)];
}

#undef NPU_ATEN_NO_FIELD
#undef NPU_ATEN_NO_END

namespace op {

// The attribute types the catalogue names.
using I64 = std::int64_t;
using F64 = double;
using Str = std::string;
template <class T>
using List = std::vector<T>;
template <class T>
using Opt = std::optional<T>;
using aten::Scalar;
using aten::ScalarType;
using aten::TensorOptions;
using ir_common::SymExpr;
using ir_common::TensorIndex;

// Pass 1: the structs with their members; the descriptions follow once every struct is complete.
#define NPU_ATEN_UNIT_STRUCT(Name)                                  \
  struct Name {                                                     \
    static constexpr AtenKind kKind = AtenKind::Name;               \
    bool operator==(const Name&) const = default;                   \
    static constexpr auto describe() {                              \
      return ::npu::base::fields::unit_record<Name>(#Name);         \
    }                                                               \
  };
#define NPU_ATEN_BEGIN_STRUCT(Name) \
  struct Name {                     \
    static constexpr AtenKind kKind = AtenKind::Name; \
    using Self = Name;
#define NPU_ATEN_FIELD_MEMBER(name, Type) Type name{};
#define NPU_ATEN_END_STRUCT()                     \
  bool operator==(const Self&) const = default;   \
  static constexpr auto describe();               \
  };
NPU_ATEN_CATALOGUE(NPU_ATEN_UNIT_STRUCT, NPU_ATEN_BEGIN_STRUCT, NPU_ATEN_FIELD_MEMBER,
                   NPU_ATEN_END_STRUCT)
#undef NPU_ATEN_UNIT_STRUCT
#undef NPU_ATEN_BEGIN_STRUCT
#undef NPU_ATEN_FIELD_MEMBER
#undef NPU_ATEN_END_STRUCT

// Pass 2: the field descriptions.
#define NPU_ATEN_SKIP_UNIT(Name)
#define NPU_ATEN_BEGIN_DESCRIBE(Name)                \
  constexpr auto Name::describe() {                  \
    return ::npu::base::fields::record<Name>(#Name
#define NPU_ATEN_FIELD_DESCRIBE(name, Type) , ::npu::base::fields::field(#name, &Self::name)
#define NPU_ATEN_END_DESCRIBE() \
  );                            \
  }
NPU_ATEN_CATALOGUE(NPU_ATEN_SKIP_UNIT, NPU_ATEN_BEGIN_DESCRIBE, NPU_ATEN_FIELD_DESCRIBE,
                   NPU_ATEN_END_DESCRIBE)
#undef NPU_ATEN_BEGIN_DESCRIBE
#undef NPU_ATEN_FIELD_DESCRIBE
#undef NPU_ATEN_END_DESCRIBE

// Pass 3: the forms of the payloads with attributes, defined in ops_*.cc.
#define NPU_ATEN_DECLARE_FORMS(Name) NPU_DECLARE_FORMS(Name)
#define NPU_ATEN_SKIP_FIELD(name, Type)
#define NPU_ATEN_SKIP_END()
NPU_ATEN_CATALOGUE(NPU_ATEN_SKIP_UNIT, NPU_ATEN_DECLARE_FORMS, NPU_ATEN_SKIP_FIELD,
                   NPU_ATEN_SKIP_END)
#undef NPU_ATEN_DECLARE_FORMS

}  // namespace op

// The payload struct of each kind (each payload names its own kind as P::kKind).
template <AtenKind K>
struct PayloadOf;
#define NPU_ATEN_PAYLOAD_OF(Name)         \
  template <>                             \
  struct PayloadOf<AtenKind::Name> {      \
    using type = op::Name;                \
  };
NPU_ATEN_CATALOGUE(NPU_ATEN_PAYLOAD_OF, NPU_ATEN_PAYLOAD_OF, NPU_ATEN_SKIP_FIELD, NPU_ATEN_SKIP_END)
#undef NPU_ATEN_PAYLOAD_OF
#undef NPU_ATEN_SKIP_UNIT
#undef NPU_ATEN_SKIP_FIELD
#undef NPU_ATEN_SKIP_END

namespace ops_detail {
template <std::size_t... I>
constexpr std::size_t max_payload_size(std::index_sequence<I...>) {
  return std::max({sizeof(typename PayloadOf<static_cast<AtenKind>(I)>::type)...});
}
template <std::size_t... I>
constexpr std::size_t max_payload_align(std::index_sequence<I...>) {
  return std::max({alignof(typename PayloadOf<static_cast<AtenKind>(I)>::type)...});
}
}  // namespace ops_detail

// The room and alignment that hold any payload.
inline constexpr std::size_t kAtenPayloadSize =
    ops_detail::max_payload_size(std::make_index_sequence<kAtenVariantCount>{});
inline constexpr std::size_t kAtenPayloadAlign =
    ops_detail::max_payload_align(std::make_index_sequence<kAtenVariantCount>{});

template <class P>
concept AtenPayload = requires {
  { P::kKind } -> std::convertible_to<AtenKind>;
} && std::is_same_v<typename PayloadOf<P::kKind>::type, P>;

}  // namespace npu::aten
