// The forms of ModelRewriterOp: the SparseSelect reader with its two defaults, the forms compiled
// once, and the display form that the ModelRewriter kind prints.
#include "ir/ops/model_rewriter_op.h"

#include <fmt/format.h>

#include <iterator>

#include "base/forms_impl.h"
#include "ir_common/types/json_record_fields.h"

namespace npu::ir {

namespace model_rewriter_op {

base::Result<SparseSelect, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<SparseSelect>) {
  // A value that isn't an object is refused here, before any field is looked up.
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  // Starts from the member initializers, so an absent optional key leaves 1 for the tile size and
  // 0.5, 0.15, true for the ratio.
  SparseSelect select;
  ir_common::JsonRecordFields fields(value);
  fields.read("indices", select.indices);
  fields.read("axis", select.axis);
  fields.read("dummy_index", select.dummy_index);
  fields.read("index_group_size", select.index_group_size);
  fields.read_optional("valid_count_tile_size", select.valid_count_tile_size);
  fields.read_optional("sparse_ratio", select.sparse_ratio);
  // No read above is checked on its own; this call settles whether the caller gets the filled
  // record or the error.
  return fields.finish(std::move(select));
}

}  // namespace model_rewriter_op

NPU_DEFINE_FORMS(ModelRewriterOp)

namespace {

// Appends to the text already in `out`; fmt checks the placeholders against the argument types at
// compile time.
template <class... Args>
void put_rewriter(std::string& out, fmt::format_string<Args...> format, Args&&... args) {
  fmt::format_to(std::back_inserter(out), format, std::forward<Args>(args)...);
}

void show_rewriter(std::string& out, const model_rewriter_op::SparseSelect& v) {
  out += "SparseSelect\n indices: [";
  ir_common::display_joined(out, v.indices, ", ");
  // The leading bracket closes the list opened above. The ratio goes in as its debug form, the
  // other values through fmt directly.
  put_rewriter(out, "]\n axis: {}\n dummy_index: {}\n index_group_size: {}\n valid_count_tile_size: {}\n sparse_ratio: {}",
               v.axis, v.dummy_index, v.index_group_size, v.valid_count_tile_size,
               base::debug_string(v.sparse_ratio));
}

void show_rewriter(std::string& out, const model_rewriter_op::GatherI32& v) {
  put_rewriter(out, "GatherI32\n - dim: {}\n - sparse_grad: {}", v.dim, v.sparse_grad);
}

}  // namespace

void display(std::string& out, const ModelRewriterOp& op) {
  // There is no catch-all overload, so a new variant alternative needs its own show_rewriter
  // before this compiles.
  std::visit([&out](const auto& v) { show_rewriter(out, v); }, op.value);
}

}  // namespace npu::ir
