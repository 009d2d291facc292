// The EDF graph's equality, forms and the hand-over of its Cpu nodes' tensor data.
#include "container/edf/edf_graph.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <utility>

#include "base/check.h"
#include "base/forms_impl.h"
#include "container/lir/program_buffers.h"
#include "container/messages.h"
#include "ir/graph/graph.h"

namespace npu::container {

bool EdfGraph::operator==(const EdfGraph& other) const {
  return nodes == other.nodes && inputs == other.inputs && outputs == other.outputs &&
         ir::same_tensors(placeholders, other.placeholders);
}

ir_common::NestedBufferMap EdfGraph::take_buffers() {
  ir_common::NestedBufferMap taken;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    auto* cpu = std::get_if<edf_node_kind::Cpu>(&nodes[i].kind.value);
    if (cpu == nullptr) continue;
    taken.children.emplace(i, take_from_program(cpu->program));
  }
  return taken;
}

base::Status EdfGraph::put_buffers(ir_common::NestedBufferMap map) {
  NPU_ENSURE_TEXT(map.buffers.empty(), std::string(messages::kEdfTopLevelBuffers));
  // The children come in a hash map: every key is checked before any data moves, and they are
  // placed in ascending order, so a failure leaves the same nodes filled on every run.
  std::vector<std::uint64_t> order;
  order.reserve(map.children.size());
  for (const auto& [key, child] : map.children) {
    if (key >= nodes.size()) {
      return base::make_error(fmt::format(fmt::runtime(messages::kNoEdfNode), key));
    }
    order.push_back(key);
  }
  std::sort(order.begin(), order.end());
  for (const std::uint64_t key : order) {
    auto* cpu = std::get_if<edf_node_kind::Cpu>(&nodes[key].kind.value);
    if (cpu == nullptr) {
      return base::make_error(fmt::format(fmt::runtime(messages::kEdfNodeNotAGraph), key));
    }
    auto child = map.children.extract(key);
    NPU_TRY(put_into_program(cpu->program, std::move(child.mapped())));
  }
  return {};
}

NPU_DEFINE_FORMS(EdfNodeKind)
NPU_DEFINE_FORMS(EdfNode)
NPU_DEFINE_FORMS(EdfGraph)

}  // namespace npu::container
