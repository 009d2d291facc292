// The seed selectors of the two conversions and the collection of seeds along the output walk.
#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "base/checked.h"
#include "base/debug.h"
#include "ir/graph/output_walker.h"
#include "ir/ops/model_compression_op.h"
#include "ir/verify/rawint4_shapes.h"
#include "preprocess/custom_types/custom_tensor_inference.h"
#include "preprocess/custom_types/messages.h"

namespace npu::preprocess {

namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorIndex;
namespace op = ir::model_compression_op;

// Null for an operator of another kind, which the selectors take as "no seed" and not as an error.
const ir::kind::ModelCompression* compression_of(const ir::Graph& graph, ir::OperatorIndex index) {
  return graph.operator_at(index).option.get_if<ir::kind::ModelCompression>();
}

// The cast in to `cast` that the operator is, or null.
const ir::kind::ModelCompression* cast_in_to(const ir::Graph& graph, ir::OperatorIndex index,
                                             ElementKind cast) {
  const ir::kind::ModelCompression* compression = compression_of(graph, index);
  if (compression == nullptr) return nullptr;
  const auto* cast_in = std::get_if<op::TypeEmulationCastIn>(&compression->inner->value);
  // The target type is compared as a whole element type, not by its kind alone.
  if (cast_in == nullptr || cast_in->cast_type != ElementType(cast)) return nullptr;
  return compression;
}

}  // namespace

std::optional<EmulationSeed> fp8_emulation_seed(const ir::Graph& graph, ir::OperatorIndex index) {
  const ir::kind::ModelCompression* compression = compression_of(graph, index);
  if (compression == nullptr) return std::nullopt;
  // The two seeds start on opposite sides of their operator: Fp32ToFp8e4 produces the 8-bit data,
  // so it begins at the output, whereas a cast in reads data that already stands for the real
  // type, so it begins at the input.
  if (std::holds_alternative<op::Fp32ToFp8e4>(compression->inner->value)) {
    return EmulationSeed{index, compression->output};
  }
  if (cast_in_to(graph, index, ElementKind::Float8e4m3) != nullptr) {
    return EmulationSeed{index, base::at(compression->inputs, 0)};
  }
  return std::nullopt;
}

base::Result<std::optional<TensorIndex>> int4_emulation_seed(const ir::Graph& graph,
                                                             ir::OperatorIndex index) {
  const ir::kind::ModelCompression* cast = cast_in_to(graph, index, ElementKind::RawInt4);
  if (cast == nullptr) return std::optional<TensorIndex>();
  const TensorIndex input = base::at(cast->inputs, 0);
  const ir_common::TensorLike& x = graph.get(input);
  const ir_common::TensorLike& y = graph.get(cast->output);
  const bool is_graph_input =
      std::find(graph.inputs.begin(), graph.inputs.end(), input) != graph.inputs.end();
  // This test comes before the one for RawInt4, so a cast whose input is computed by another
  // operator is refused even when that input already has the real type.
  if (x.buffer.as_bytes().empty() && !is_graph_input) {
    return base::make_error(std::string(custom_type_messages::kInt4SeedSource));
  }
  // Once a conversion has rewritten the input, the same cast gives no seed any more, so running
  // the pass again does not double the last dimension a second time from here.
  if (x.element_type == ElementType(ElementKind::RawInt4)) return std::optional<TensorIndex>();
  // The reason given by the shape check is kept as the last part of the new message, after the
  // operator.
  if (auto shapes = ir::verify_rawint4_emulation_shapes(x.shape, y.shape); !shapes) {
    return base::make_error(fmt::format(fmt::runtime(custom_type_messages::kInt4SeedShapes),
                                        base::dbg(graph.operator_at(index).option),
                                        shapes.error().message()));
  }
  return std::optional<TensorIndex>(input);
}

// Cannot fail; the result type is there only to fit the signature SeedSelector shares between both
// conversions.
base::Result<std::optional<EmulationSeed>> select_fp8_seed(const ir::Graph& graph,
                                                           ir::OperatorIndex index) {
  return fp8_emulation_seed(graph, index);
}

base::Result<std::optional<EmulationSeed>> select_int4_seed(const ir::Graph& graph,
                                                            ir::OperatorIndex index) {
  // A refused cast is passed on as an error, which ends the collection, while an operator that is
  // no seed gives an empty result.
  const std::optional<TensorIndex> tensor = NPU_TRY(int4_emulation_seed(graph, index));
  if (!tensor) return std::optional<EmulationSeed>();
  return std::optional<EmulationSeed>(EmulationSeed{index, *tensor});
}

base::Result<std::vector<EmulationSeed>> collect_emulation_seeds(const ir::Graph& graph,
                                                                 SeedSelector selector) {
  std::vector<EmulationSeed> seeds;
  ir::OutputWalker walker = graph.output_walker();
  // Operators the output walk does not visit give no seed. Two casts that read one tensor give two
  // seeds with the same tensor; both are kept because check_seeds has to mark each operator as
  // visited.
  while (const std::optional<ir::OperatorIndex> index = walker.next()) {
    if (const std::optional<EmulationSeed> seed = NPU_TRY(selector(graph, *index))) {
      seeds.push_back(*seed);
    }
  }
  return seeds;
}

}  // namespace npu::preprocess
