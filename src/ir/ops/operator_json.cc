// The JSON form of operators and their kinds, compiled once for every caller. A kind is written as
// {"Name":{fields in declaration order}} from its field description; the reader looks the 69
// names up in catalogue order, takes the first present key and reads the kind's fields with the
// collecting record reader, so all failing fields are reported together, nested under their
// names. Nested graphs go through the graph's stored form (stored_form.cc), the inner kind of a
// CorvaneCommandSpec through this reader again. Every boxed payload is read by the reader its
// type declares with NPU_DECLARE_FORMS, so each payload's header is included here.

#include <array>
#include <utility>
#include <variant>

#include "aten/aten.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/vector_ops.h"
#include "ir/ops/command/command.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir/ops/operator.h"
#include "ir/ops/primitive_op.h"
#include "ir/ops/tactic/tu_contraction.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "tu/dma/dma_command.h"
#include "tu/dma/request.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"
#include "tu/compute/dpe_modes.h"
#include "tu/records/segments.h"
#include "tu/unit/tensor_unit.h"

namespace npu::ir {

namespace operator_json_detail {

using base::FromValueError;
using base::JsonValue;

using KindReader = base::Result<OperatorKind, FromValueError> (*)(const JsonValue&);

template <std::size_t I>
base::Result<OperatorKind, FromValueError> read_kind_content(const JsonValue& content) {
  using K = std::variant_alternative_t<I, OperatorKind::Value>;
  auto read = base::json_read_detail::read_record<K>(content);
  if (read.is_error()) return std::move(read).error();
  return OperatorKind(std::move(read).value());
}

template <std::size_t... I>
constexpr std::array<KindReader, sizeof...(I)> make_kind_readers(std::index_sequence<I...>) {
  return {&read_kind_content<I>...};
}

inline constexpr auto kKindReaders = make_kind_readers(std::make_index_sequence<kOperatorKindCount>{});

}  // namespace operator_json_detail

void OperatorKind::serialize(base::JsonWriter& w) const {
  std::visit([&w](const auto& kind) { base::json_write_detail::write_alternative(w, kind); },
             value);
}

base::Result<OperatorKind, base::FromValueError> OperatorKind::from_value(
    const base::JsonValue& value) {
  using base::FromValueError;
  if (value.is_string()) {
    for (std::string_view name : kOperatorKindNames) {
      if (value.as_string() == name) return FromValueError::missing_enum_variant_content();
    }
    return FromValueError::unknown_enum_variant();
  }
  if (!value.is_object()) return FromValueError::invalid_value("enum variant");
  for (std::size_t i = 0; i < kOperatorKindCount; ++i) {
    if (const base::JsonValue* content = value.find(kOperatorKindNames[i])) {
      return operator_json_detail::kKindReaders[i](*content);
    }
  }
  return FromValueError::unknown_enum_variant();
}

void Operator::serialize(base::JsonWriter& w) const {
  base::json_write_detail::write_record_members(w, *this);
}

base::Result<Operator, base::FromValueError> Operator::from_value(const base::JsonValue& value) {
  return base::json_read_detail::read_record<Operator>(value);
}

void write_json(base::JsonWriter& w, const OperatorKind& kind) { kind.serialize(w); }

base::Result<OperatorKind, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<OperatorKind>) {
  return OperatorKind::from_value(value);
}

void write_json(base::JsonWriter& w, const Operator& op) { op.serialize(w); }

base::Result<Operator, base::FromValueError> read_json(const base::JsonValue& value,
                                                       base::Tag<Operator>) {
  return Operator::from_value(value);
}

}  // namespace npu::ir
