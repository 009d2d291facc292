#include "tu/common/context.h"

#include <fmt/format.h>

#include <iterator>

#include "base/forms_impl.h"

namespace npu::tu {

std::uint64_t ExecutionContext::num_channels() const {
  const auto *main = std::get_if<execution_context::Main>(&value);
  return main != nullptr && main->dual_channel ? 2 : 1;
}

base::Result<ExecutionContext, base::FromValueError> ExecutionContext::from_value(
    const base::JsonValue &value) {
  return base::from_value<ExecutionContext>(value);
}

// GCC 12 sees the union reader's optional result as maybe uninitialised for
// this small variant (a false positive of its flow analysis); the reader sets
// it on every path it reads.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
NPU_DEFINE_FORMS(ExecutionContext)
#pragma GCC diagnostic pop

void display(std::string &out, const ExecutionContext &context) {
  if (const auto *main = std::get_if<execution_context::Main>(&context.value)) {
    out += main->dual_channel ? "Main dual:true" : "Main dual:false";
  } else {
    out += "Sub";
  }
}

base::Result<ContextId, base::FromValueError> ContextId::from_value(const base::JsonValue &value) {
  return base::from_value<ContextId>(value);
}

NPU_DEFINE_FORMS(ContextId)

void display(std::string &out, const ContextId &id) {
  if (const auto *inner = std::get_if<context_id::Id>(&id.value)) {
    fmt::format_to(std::back_inserter(out), "Id({})", inner->inner);
  } else {
    out += "Random";
  }
}

}  // namespace npu::tu
