// The forms of ModelCompressionOp, compiled once, and the display form that the ModelCompression
// kind prints.
#include "ir/ops/model_compression_op.h"

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(ModelCompressionOp)

namespace {

namespace compression = model_compression_op;

void show_compression(std::string& out, const compression::TypeEmulationCastIn& v) {
  out += "TypeEmulationCastIn\n cast_type: " + v.cast_type.to_string() +
         "\n scope: " + base::debug_string(v.scope);
}
void show_compression(std::string& out, const compression::TypeEmulationCastOut& v) {
  out += "TypeEmulationCastOut\n scope: " + base::debug_string(v.scope);
}
template <class V>
void show_compression(std::string& out, const V&) {
  out += V::describe().name;
}

}  // namespace

void display(std::string& out, const ModelCompressionOp& op) {
  std::visit([&out](const auto& v) { show_compression(out, v); }, op.value);
}

}  // namespace npu::ir
