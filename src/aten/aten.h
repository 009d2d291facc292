#pragma once
// Aten: one PyTorch aten operator with its attributes, as a dataflow graph holds it (the `inner`
// of an operator of the aten kind). A value is one of the catalogue's 198 variants
// (aten/catalogue.h): its kind and that variant's payload struct (aten/ops.h), held in place.
//
// Forms:
//   display  the variant name, then one line per attribute:  "AddScalar\n - other: Int(2)\n - ..."
//            the same text whatever the formatting request (width, precision, '#').
//   debug    "AddScalar { other: Int(2), alpha: Int(1) }", or one item per line ("{:#}" of dbg).
//   JSON     "Relu" / {"AddScalar":{"other":{"Int":{"value":2}},...}}: a variant without
//            attributes is its name, any other an object whose single key is the name, holding
//            every attribute by name in declaration order (absent values as null). Read back
//            with the tagged-union rules: the first variant name in declaration order that an
//            object holds decides, and every failing attribute is reported at once. A NaN or
//            infinite float is written as null, which does not read back.
// Equality is structural (floats under IEEE rules). The value is a tagged union of our own rather
// than a std::variant of 198 alternatives, whose instantiations cost minutes per file; every
// dispatch on the kind is a switch expanded from the table (aten/visit.h), compiled in this
// library's own files.

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "aten/ops.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/tensor/tensor.h"

namespace npu::ir_common {
class TensorLookup;
}  // namespace npu::ir_common

namespace npu::aten {

struct Aten {
  Aten();  // Noop
  template <AtenPayload P>
  Aten(P payload) : kind_(P::kKind) {
    ::new (static_cast<void*>(storage_)) P(std::move(payload));
  }
  Aten(const Aten& other);
  Aten(Aten&& other) noexcept;
  Aten& operator=(const Aten& other);
  Aten& operator=(Aten&& other) noexcept;
  ~Aten();

  AtenKind kind() const { return kind_; }
  std::string_view name() const { return aten_name(kind_); }
  // The payload when the value is of P's variant, else null.
  template <AtenPayload P>
  const P* get_if() const {
    return kind_ == P::kKind ? std::launder(reinterpret_cast<const P*>(storage_)) : nullptr;
  }
  template <AtenPayload P>
  P* get_if() {
    return kind_ == P::kKind ? std::launder(reinterpret_cast<P*>(storage_)) : nullptr;
  }

  // Tensor operands held in attributes, in operand order: Cat's `tensors`, then the present
  // optional tensors (min before max, weight before bias), then the present entries of a present
  // `indices` list. They follow the operator's own inputs in its complete input list.
  std::vector<std::reference_wrapper<const ir_common::TensorIndex>> attr() const;
  // The same operands, writable in place.
  std::vector<std::reference_wrapper<ir_common::TensorIndex>> attr_mut();
  // The optional-tensor attributes, present or absent, in field order.
  std::vector<std::reference_wrapper<const std::optional<ir_common::TensorIndex>>>
  optional_tensor_attrs() const;
  // The `indices` attribute of IndexTensor and IndexPut, present or absent.
  std::vector<std::reference_wrapper<
      const std::optional<std::vector<std::optional<ir_common::TensorIndex>>>>>
  optional_tensor_list_attrs() const;

  // The copying twin of a view-like variant with the same attributes; nothing for any other
  // variant; the error "unimplemented" for SqueezeDims.
  base::Result<std::optional<Aten>> to_copy_variant() const;

  // The concrete twin of a symbolic variant, every expression substituted from `values` and
  // required to be a constant ("SymExpr is not a constant" otherwise); nothing for a variant
  // that is not symbolic.
  base::Result<std::optional<Aten>> resolve_sym(const ir_common::SymValues& values) const;

  // Appends the JSON form to the writer's text (aten_json.cc).
  void serialize(base::JsonWriter& w) const;
  // The value a JSON form describes, or the reader's error.
  static base::Result<Aten, base::FromValueError> from_value(const base::JsonValue& value);

  // The sizes of each output, in output order, from the sizes of the input tensors (looked up
  // by index, in input order) and the attributes (aten/infer/). A lookup that fails, an input
  // without concrete sizes, inputs the variant's rule refuses and a variant without a rule are
  // error reports.
  base::Result<std::vector<std::vector<std::uint64_t>>> infer_output_shapes(
      std::span<const ir_common::TensorIndex> inputs, const ir_common::TensorLookup& lookup) const;

  // The symbolic sizes of each output, in output order, from the symbolic sizes of the inputs
  // (each input of a symbolic or 0-dimensional shape) and the attributes (aten/infer/). Sizes are
  // built with SymExpr::new_binop so that they compare structurally with the sizes the importer
  // writes. A variant without a symbolic rule answers with its concrete rule when every size
  // is a constant, else "not yet implemented". Failures are error reports.
  base::Result<std::vector<std::vector<ir_common::SymExpr>>> infer_output_sym_shapes(
      std::span<const ir_common::TensorIndex> inputs, const ir_common::TensorLookup& lookup) const;

  // For ExpandCopy, checks that its one input expands to its one output as `size` asks: the
  // same element type, no fewer axes, and every size kept, grown from 1 or added in front. Any
  // other variant passes. Tensors in the order of the operator's inputs and outputs; symbolic
  // shapes are compared through their symbolic sizes (aten/verify_expand_copy.cc).
  base::Status verify_expand_copy(
      std::span<const std::reference_wrapper<const ir_common::TensorLike>> inputs,
      std::span<const std::reference_wrapper<const ir_common::TensorLike>> outputs) const;

  friend bool operator==(const Aten& a, const Aten& b);

 private:
  alignas(kAtenPayloadAlign) std::byte storage_[kAtenPayloadSize];
  AtenKind kind_;
};

// Debug form (forms.cc), JSON form and reader (aten_json.cc).
NPU_DECLARE_FORMS(Aten)

void display(std::string& out, const Aten& aten);

}  // namespace npu::aten

// "{}" is the display form; any format specification is accepted and ignored.
template <>
struct fmt::formatter<npu::aten::Aten> {
  constexpr auto parse(format_parse_context& ctx) {
    auto it = ctx.begin();
    while (it != ctx.end() && *it != '}') ++it;
    return it;
  }
  format_context::iterator format(const npu::aten::Aten& aten, format_context& ctx) const;
};
