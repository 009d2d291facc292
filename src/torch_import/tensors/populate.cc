// The three walks of the population over the graph, in graph order: node outputs, then
// parameter and buffer data, then getitem aliases.

#include "torch_import/tensors/populate.h"

#include <fmt/format.h>

#include "base/bounded_text.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/error_cause.h"
#include "base/strided_extent.h"
#include "base/trace.h"
#include "ir_common/tensor/shape_queries.h"
#include "torch_import/tensors/element_types.h"
#include "torch_import/tensors/messages.h"
#include "torch_import/tensors/refusal_causes.h"

namespace npu::torch_import {

namespace msg = population_messages;
using base::TraceLevel;
using ir_common::TensorIndex;
using ir_common::TensorLike;
using ir_common::TensorShape;
using ir_common::TensorUid;

namespace {

// A graph made of its output node returning () alone.
bool is_empty_output_graph(const fx::Graph& graph) {
  if (graph.named_nodes.size() != 1) return false;
  auto output = graph.named_nodes.find("output");
  if (output == graph.named_nodes.end()) return false;
  const fx::Node& node = output->second;
  if (node.op != fx::NodeOp::Output || node.args.size() != 1) return false;
  // Any other kind of argument leaves this null, so only a literal empty tuple counts as empty.
  const auto* tuple = std::get_if<fx::ArgNodeTuple>(&node.args[0].value);
  return tuple != nullptr && tuple->names.empty();
}

// ---- Node outputs ----

base::Result<std::vector<std::int64_t>> constant_values(const std::vector<fx::SymExpr>& values) {
  std::vector<std::int64_t> constants;
  constants.reserve(values.size());
  for (const fx::SymExpr& value : values) {
    const auto* constant = std::get_if<fx::SymConst>(&value.value);
    // One symbolic entry refuses the whole list: [2, s0] fails on s0, while [2, 3] gives 2 and 3.
    if (constant == nullptr) {
      NPU_BAIL(msg::kSymbolicInStatic, base::debug_string(value));
    }
    constants.push_back(constant->value);
  }
  return constants;
}

base::Result<std::vector<ir_common::SymExpr>> symbolic_values(
    const std::vector<fx::SymExpr>& values) {
  std::vector<ir_common::SymExpr> converted;
  converted.reserve(values.size());
  for (const fx::SymExpr& value : values) {
    converted.push_back(NPU_TRY(ir_common::SymExpr::from_fx(fx::SymExpr(value))));
  }
  return converted;
}

// The flag alone picks the kind of shape, so a dynamic import builds a DynamicStridedShape even
// when its sizes are all constants. `layout_of` depends on this when it chooses which kind to ask
// for.
base::Result<TensorShape> shape_of(const fx::TensorMeta& meta, bool dynamic) {
  if (dynamic) {
    return TensorShape(NPU_TRY(ir_common::DynamicStridedShape::from_sym_sizes_strides(
        NPU_TRY(symbolic_values(meta.shape)), NPU_TRY(symbolic_values(meta.stride)))));
  }
  const auto sizes = NPU_TRY(constant_values(meta.shape));
  const auto strides = NPU_TRY(constant_values(meta.stride));
  return TensorShape(NPU_TRY(ir_common::StridedShape::from_sizes_strides(sizes, strides)));
}

// The tensor of one metadata entry, without data.
base::Result<TensorLike> tensor_of(const fx::Graph& graph, const fx::Node& node,
                                   std::size_t entry, bool dynamic) {
  // Unchecked access: the caller must have seen that `tensor_meta` is set and that `entry` lies
  // within it.
  const fx::TensorMeta& meta = (*node.tensor_meta)[entry];
  // The output position is asked of the node, not taken from `entry`. The source set here and the
  // key that `add_node_outputs` puts in `uids` must both use it, or they would name different
  // outputs.
  const std::uint64_t position = node.tensor_meta_position(entry);
  auto shape = shape_of(meta, dynamic);
  if (shape.is_error()) {
    return std::move(shape).error().context(fmt::format(msg::kBadMetadata, position, node.name));
  }
  auto element_type = element_type_of(meta.dtype);
  if (element_type.is_error()) {
    return base::with_cause(element_type.error(), refused_dtype_cause(graph, node, meta));
  }
  TensorLike tensor =
      TensorLike::from_shape(std::move(shape).value(), std::move(element_type).value());
  tensor.source = ir_common::TensorSource{
      ir_common::tensor_source::Some{{pytorch_uid(node.name, position)}}};
  return tensor;
}

base::Status add_node_outputs(const fx::Graph& graph, const fx::Node& node, bool dynamic,
                              TensorTable& table) {
  NPU_TRACE(TraceLevel::Debug, msg::kTarget,
            std::string(msg::kPopulating) + base::debug_string(node), {});
  // An output node makes no tensor, so it is passed over before the metadata check, which it need
  // not satisfy.
  if (node.op == fx::NodeOp::Output) {
    NPU_TRACE(TraceLevel::Debug, msg::kTarget, std::string(msg::kSkipOutput), {});
    return {};
  }
  if (!node.tensor_meta) {
    if (!dynamic) {
      return base::with_cause(base::make_error(std::string(msg::kStaticWithoutMeta)),
                              missing_metadata_cause(node));
    }
    if (node.meta.count("val") == 0) NPU_BAIL("{}", msg::kNoVal);
    // The entry exists in the node's `meta` yet was not extracted, so the node is refused instead
    // of being listed as one that never had it.
    if (node.meta.count("tensor_meta") != 0) NPU_BAIL("{}", msg::kMetaInDynamic);
    // This walk adds no tensor and no key for such a node. A get_attr among them fails its uid
    // lookup later if the module holds its data; a getitem can still get its key in the last walk.
    table.dynamic_nodes.insert(node.name);
    return {};
  }
  for (std::size_t entry = 0; entry < node.tensor_meta->size(); ++entry) {
    TensorLike tensor = NPU_TRY(tensor_of(graph, node, entry, dynamic));
    const TensorIndex index = table.tensors.push(std::move(tensor));
    NPU_TRACE(TraceLevel::Debug, msg::kTarget,
              fmt::format(msg::kPushed, index.value,
                          base::debug_string(table.tensors.get(index))),
              {});
    table.uids.insert_or_assign(pytorch_uid(node.name, node.tensor_meta_position(entry)), index);
  }
  return {};
}

// ---- Parameter and buffer data ----

struct Layout {
  // Points into the shape passed to `layout_of`, so that shape must stay in place while the layout
  // is used.
  std::uint64_t* offset;  // the shape's own, set to the storage offset
  std::vector<std::uint64_t> sizes;
  std::vector<std::uint64_t> strides;
};

// The layout of a parameter's tensor; a dynamic shape must have constant sizes and strides.
base::Result<Layout> layout_of(const fx::Node& node, TensorShape& shape, bool dynamic) {
  Layout layout;
  if (!dynamic) {
    ir_common::StridedShape* strided = NPU_TRY(ir_common::as_strided_mut(shape));
    layout.offset = &strided->offset;
    for (const ir_common::TagSizeStride& axis : strided->axes) {
      // Narrowing to unsigned fails for a negative stride; the extent is computed from unsigned
      // values, and a wrapped stride would falsify it.
      auto stride = base::try_narrow<std::uint64_t>(axis.stride);
      if (!stride) NPU_BAIL("Negative strides are not supported.");
      layout.sizes.push_back(axis.size);
      layout.strides.push_back(*stride);
    }
    return layout;
  }
  ir_common::DynamicStridedShape* strided = NPU_TRY(ir_common::as_dynamic_strided_mut(shape));
  layout.offset = &strided->offset;
  for (const ir_common::DynamicAxisTagSizeStride& axis : strided->axes) {
    auto size = axis.size.as_const();
    auto stride = axis.stride.as_const();
    // Each optional stays empty for a symbolic value and for a negative constant, so both end in
    // the refusal below.
    std::optional<std::uint64_t> unsigned_size, unsigned_stride;
    if (size.has_value()) unsigned_size = base::try_narrow<std::uint64_t>(*size);
    if (stride.has_value()) unsigned_stride = base::try_narrow<std::uint64_t>(*stride);
    if (!unsigned_size || !unsigned_stride) NPU_BAIL(msg::kSymbolicParameter, node.name);
    layout.sizes.push_back(*unsigned_size);
    layout.strides.push_back(*unsigned_stride);
  }
  return layout;
}

base::Status attach_parameter(const fx::Node& node, const fx::PyRef& module,
                              ParameterCache& cache, bool dynamic, TensorTable& table) {
  NPU_TRACE(TraceLevel::Debug, msg::kTarget,
            std::string(msg::kProcessGetAttr) + base::debug_string(node), {});
  const auto* target = std::get_if<fx::TargetStr>(&node.target.value);
  if (target == nullptr) {
    return base::make_error(std::string(msg::kGetAttrTarget) + base::bounded_text(node.name));
  }
  std::optional<ParameterBuffer> parameter =
      NPU_TRY(fetch_parameter_buffer(cache, module, target->name));
  // An attribute found in neither dictionary is no error: the tensor stays in the table without
  // data.
  if (!parameter) {
    NPU_TRACE(TraceLevel::Info, msg::kTarget, std::string(msg::kNoBuffer) + target->name, {});
    return {};
  }

  // A get_attr's tensor is looked up under output 0, so the first walk must have entered that key
  // already.
  const TensorUid uid = pytorch_uid(node.name, 0);
  auto found = table.uids.find(uid);
  if (found == table.uids.end()) {
    return base::make_error(std::string(msg::kNoUid) + base::debug_string(uid));
  }
  auto tensor = table.tensors.inner.map.find(found->second);
  if (tensor == table.tensors.inner.map.end()) {
    return base::make_error(fmt::format("{}{}", msg::kNoTensor, found->second.value));
  }
  TensorLike& dfg_tensor = tensor->second;

  Layout layout = NPU_TRY(layout_of(node, dfg_tensor.shape, dynamic));
  *layout.offset = parameter->storage_offset;
  // The whole extent from the storage's start: the view may start past it and leave gaps.
  auto required = base::strided_extent_bytes(parameter->storage_offset, layout.sizes,
                                             layout.strides,
                                             dfg_tensor.element_type.size_in_bytes());
  // Empty means the arithmetic overflowed. Otherwise, with offset 4, sizes [2, 3], strides [3, 1]
  // and 4-byte elements, the last element is number 4 + 3 + 2 = 9, so ten elements or 40 bytes are
  // required.
  if (!required) NPU_BAIL(msg::kExtentOverflow, node.name);
  ir_common::Buffer buffer = std::move(parameter->buffer);
  if (buffer.size() < *required) NPU_BAIL(msg::kInsufficientBytes, buffer.size(), *required);
  // The buffer spans the whole storage, which can be longer than this view needs, so it is cut to
  // the extent once that is known to fit.
  buffer.set_size(*required);
  return dfg_tensor.set_buffer(std::move(buffer));
}

// ---- getitem aliases ----

bool is_getitem(const fx::Node& node) {
  const auto* builtin = std::get_if<fx::TargetBuiltinFn>(&node.target.value);
  return builtin != nullptr && builtin->name == "getitem";
}

// Makes the node's key lead to the producer's tensor. For g = getitem(split, 1), {split, 1} is
// looked up and {g, 0} is set to the same index, so both share one tensor and any data attached to
// it.
base::Status alias_getitem(const fx::Node& node, TensorTable& table) {
  NPU_TRACE(TraceLevel::Debug, msg::kTarget,
            std::string(msg::kProcessGetitem) + base::debug_string(node), {});
  // Called for every node, so anything but a getitem must return success here.
  if (!is_getitem(node)) return {};
  const auto* source = node.args.size() > 0 ? std::get_if<fx::ArgNode>(&node.args[0].value)
                                            : nullptr;
  if (source == nullptr) return base::make_error(std::string(msg::kGetitemArg0) + node.name);
  const auto* position = node.args.size() > 1 ? std::get_if<fx::ArgInt>(&node.args[1].value)
                                              : nullptr;
  if (position == nullptr) return base::make_error(std::string(msg::kGetitemArg1) + node.name);
  // An index of -1 is refused, not counted from the end.
  auto index = base::try_narrow<std::uint64_t>(position->value);
  if (!index) {
    return base::make_error(std::string(msg::kNegativeIndex) + base::bounded_text(node.name));
  }

  const TensorUid producer = pytorch_uid(source->name, *index);
  auto found = table.uids.find(producer);
  if (found == table.uids.end()) {
    return base::make_error(std::string(msg::kNoTensor) + base::debug_string(producer));
  }
  // Copied out before the insertion, which may move the map's entries and leave `found` invalid.
  const TensorIndex selected = found->second;
  // Replaces the key the first walk made if the getitem had metadata of its own; that tensor stays
  // in `tensors`, no longer reached through this key.
  table.uids.insert_or_assign(pytorch_uid(node.name, 0), selected);
  return {};
}

}  // namespace

base::Result<TensorTable> populate_tensors(const fx::Graph& graph, const fx::PyRef& module,
                                           ParameterCache& cache, bool dynamic) {
  TensorTable table;
  if (is_empty_output_graph(graph)) return table;
  // Runs over the whole graph first, because the later walks look up keys and tensors made here.
  for (const auto& [name, node] : graph.named_nodes) {
    NPU_TRY(add_node_outputs(graph, node, dynamic, table));
  }
  for (const auto& [name, node] : graph.named_nodes) {
    if (node.op == fx::NodeOp::GetAttr) {
      NPU_TRY(attach_parameter(node, module, cache, dynamic, table));
    }
  }
  // Graph order matters for nested selections: a getitem that reads output 0 of another getitem
  // finds the key already redirected, since the inner node comes first.
  for (const auto& [name, node] : graph.named_nodes) {
    NPU_TRY(alias_getitem(node, table));
  }
  return table;
}

}  // namespace npu::torch_import
