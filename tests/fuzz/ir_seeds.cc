// Seeds of the IR's readers: containers of every level, written by VelmoraIR::to_bytes from the
// tests' samples and read from the fixtures in tests/data, and every record inside them (graphs,
// operator groups, operators, programs, tensor units, commands, pass programs) behind its
// target's selector byte, with the operator kinds at their defaults and the JSON fixtures of
// commands and pass programs.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/from_value.h"
#include "container/edf/edf_sample.h"
#include "container/velmora_ir.h"
#include "ir/graph/stored_form.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/ops/command/command.h"
#include "ir/ops/model_compression_op.h"
#include "ir/ops/model_rewriter_op.h"
#include "ir/ops/primitive_op.h"
#include "ir/ops/tactic/tactic_kernel.h"
#include "ir/ops/tactic/tu_contraction.h"
#include "tests/container/lir/lir_samples.h"
#include "tests/fuzz/record_selectors.h"
#include "tests/fuzz/seed_writer.h"
#include "tests/ir/kind_samples.h"
#include "tests/ir/ops/tactic/contraction_fixtures.h"
#include "tests/tu/unit/unit_fixtures.h"
#include "tu/compute/dpe_modes.h"
#include "tu/dma/dma_command.h"
#include "tu/records/command_context.h"
#include "tu/records/command_outputs.h"
#include "tu/records/segments.h"

namespace npu::fuzz {
namespace {

using container::VelmoraIR;
using ir_common::TensorIndex;

// Reads through stream-buffer iterators, which skip no whitespace, and in binary mode, so the
// bytes arrive exactly as stored. A path that does not open gives an empty vector and no error, so
// the caller goes on with zero bytes.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Writes a record and, recursively, the records it holds, each behind its selector.
class RecordSeeds {
 public:
  explicit RecordSeeds(SeedWriter& seeds) : seeds_(seeds) {}

  // Goes depth first: the whole graph, then its group, then each operator, and a graph inside an
  // operator comes back here through held_records. For sample_dfg that is Graph, OperatorGroup,
  // the Noop, the SubGraph operator, then the inner graph's own records. The recursion ends at
  // operators that hold no graph.
  void graph(const ir::Graph& graph) {
    dfg(DfgRecord::Graph, graph);
    group(graph.operators);
  }
  void group(const ir::OperatorGroup& group) {
    dfg(DfgRecord::OperatorGroup, group);
    for (const auto& [index, op] : group) operator_(op);
  }
  // The trailing underscore is needed because operator is a C++ keyword. The operator is written
  // before what it holds, and only its option is searched for further records.
  void operator_(const ir::Operator& op) {
    dfg(DfgRecord::Operator, op);
    held_records(op.option);
  }
  // The level must name the reader of this Instruction type: Lir for programs of operators,
  // ResourceLir for programs of resource instructions. The compiler does not tie the two together,
  // and a wrong pair would put the seed behind another reader's selector byte.
  template <class Instruction>
  void program(LoweredRecord level, const container::LirProgram<Instruction>& program) {
    lowered(level, program);
    group(program.external_operators);
    for (const auto& execution : program.executions) {
      for (const Instruction& instruction : execution.instructions) {
        // Decided at compile time, since operator_ takes only an ir::Operator. Operators become
        // seeds of dfg_records and may hold more records; resource instructions become seeds of
        // lowered_records and are not searched further.
        if constexpr (std::is_same_v<Instruction, ir::Operator>) {
          operator_(instruction);
        } else {
          lowered(LoweredRecord::ResourceInstruction, instruction);
        }
      }
    }
  }
  void edf(const container::EdfGraph& edf) {
    lowered(LoweredRecord::EdfGraph, edf);
    // Only Cpu nodes carry a program that is written again by itself; nodes of other kinds appear
    // just inside the whole EdfGraph record.
    for (const container::EdfNode& node : edf.nodes) {
      if (const auto* cpu = std::get_if<container::edf_node_kind::Cpu>(&node.kind.value)) {
        program(LoweredRecord::Lir, cpu->program);
      }
    }
  }
  // Splits a container into the records that have a selector. The last branch takes whatever the
  // earlier ones leave, which is meant for EdfGraph, so a new level needs a branch of its own
  // before it.
  void ir(const VelmoraIR& ir) {
    std::visit(
        [&](const auto& payload) {
          using Payload = std::decay_t<decltype(payload)>;
          if constexpr (std::is_same_v<Payload, ir::Graph>) {
            graph(payload);
          } else if constexpr (std::is_same_v<Payload, container::LoweredGraph>) {
            // A lowered graph has no selector of its own, so the graph inside it is written as a
            // plain DfgRecord::Graph.
            graph(payload.graph);
          } else if constexpr (std::is_same_v<Payload, container::ClusteredGraph>) {
            // There is no selector for a clustered graph either: its operator groups become
            // records, while its tensors, inputs and outputs reach the seeds only through the
            // container bytes.
            for (const ir::OperatorGroup& internal : payload.internal_subgraphs) group(internal);
            group(payload.external_operators);
          } else if constexpr (std::is_same_v<Payload, container::Lir>) {
            program(LoweredRecord::Lir, payload);
          } else if constexpr (std::is_same_v<Payload, container::ResourceLir>) {
            program(LoweredRecord::ResourceLir, payload);
          } else {
            edf(payload);
          }
        },
        ir.value);
  }
  template <class T>
  void lowered(LoweredRecord record, const T& value) {
    seeds_.record("lowered_records", record, value);
  }

 private:
  template <class T>
  void dfg(DfgRecord record, const T& value) {
    seeds_.record("dfg_records", record, value);
  }
  // The graphs and lower-level records a kind holds.
  void held_records(const ir::OperatorKind& kind) {
    // The branches are if constexpr because inner has a different type in each kind. A kind that
    // matches none of them holds nothing to write and ends the recursion.
    std::visit(
        [&](const auto& k) {
          using K = std::decay_t<decltype(k)>;
          if constexpr (std::is_same_v<K, ir::kind::SubGraph> || std::is_same_v<K, ir::kind::Repeat> ||
                        std::is_same_v<K, ir::kind::RepeatedContraction> ||
                        std::is_same_v<K, ir::kind::RepeatOverSplit>) {
            graph(k.inner.get());
          } else if constexpr (std::is_same_v<K, ir::kind::LowLevelTuOps>) {
            for (const auto& unit : k.inner) lowered(LoweredRecord::TensorUnit, unit.get());
          } else if constexpr (std::is_same_v<K, ir::kind::CorvaneCommand>) {
            lowered(LoweredRecord::Command, k.inner.get());
          } else if constexpr (std::is_same_v<K, ir::kind::LowLevelVePassOps>) {
            // The multi-pass is written whole first, then each of its passes alone, so one kind
            // seeds both the VeMultiPass and the VePass reader.
            lowered(LoweredRecord::VeMultiPass, k.inner.get());
            for (const auto& context : k.inner.get().pass_contexts) {
              lowered(LoweredRecord::VePass, context.ve_pass);
            }
          } else if constexpr (std::is_same_v<K, ir::kind::CorvaneCommandSpec>) {
            // This kind wraps another kind, not an operator, so the search goes on inside it
            // without writing an Operator record for the wrapped one.
            held_records(k.inner.get());
          }
        },
        kind.value);
  }

  // Borrowed, not owned: the writer must outlive this object.
  SeedWriter& seeds_;
};

// Every kind at its default value, in catalogue order.
std::vector<ir::OperatorKind> default_kinds() {
  // Expands the indices 0 to kOperatorKindCount - 1 into one value-initialised alternative each,
  // so a kind added to the variant and the count is seeded with no change here. Every alternative
  // must be default constructible, and OperatorKind copyable, since a vector copies its elements
  // out of a braced list.
  return []<std::size_t... I>(std::index_sequence<I...>) {
    return std::vector<ir::OperatorKind>{
        ir::OperatorKind(std::variant_alternative_t<I, ir::OperatorKind::Value>{})...};
  }(std::make_index_sequence<ir::kOperatorKindCount>{});
}

// %2 = %1 * 0.25, reading tensor 1.
ir::VectorOps vector_program() {
  // The operand tensor 1 is the id listed as input, and the result takes the unused id 2. The
  // factor 0.25 is exact in binary floating point, so writing it as text need not round it.
  return ir::VectorOps{{ir::DefId{1}},
                       {ir::Instruction{ir::DefId{2},
                                        {ir::expr::Binary{ir::VeBinaryOp::MulF,
                                                          ir::Operand::of_tensor(1),
                                                          ir::Operand::of_float(0.25f)}},
                                        ""}}};
}

// Kinds whose programs the samples leave at their defaults, with a program of their own.
std::vector<ir::OperatorKind> program_kinds() {
  const TensorIndex a{1}, b{2}, c{3};
  // Value-initialised, so fields not assigned below keep their defaults.
  ir::kind::LowLevelTuContraction contraction{};
  contraction.input = a;
  contraction.filter = b;
  contraction.output = c;
  contraction.inner = ir::contraction_testing::valid_contraction();
  contraction.vector_ops = ir::kind::OptVectorOps(vector_program());
  return {std::move(contraction),
          ir::kind::LowLevelVectorOps{{a}, b, vector_program()},
          ir::kind::LowLevelBinaryOp{a, b, {}, c, vector_program(), vector_program(),
                                     vector_program().insts.front(), vector_program()},
          ir::kind::LowLevelTuOps{{a}, b, {tu::unit_fixtures::full_unit(),
                                           tu::unit_fixtures::chained_unit()}}};
}

// Tensors 0 -> 1 -> 2 with data: a Noop, then a SubGraph whose graph holds data too.
ir::Graph sample_dfg() {
  namespace samples = container::lir_samples;
  // The push order gives the tensors the indices 0, 1 and 2 that the inputs, the outputs and
  // noop(0, 1) refer to, so a tensor inserted earlier would shift those references. The middle
  // tensor is built from an empty byte list.
  ir::SerializedGraph stored;
  stored.tensors.push(samples::bytes_tensor({1, 2, 3}));
  stored.tensors.push(samples::bytes_tensor({}));
  stored.tensors.push(samples::bytes_tensor({9}));
  stored.inputs = {TensorIndex{0}};
  stored.outputs = {TensorIndex{2}};
  stored.operators.add_operator(samples::noop(0, 1));
  stored.operators.add_operator(samples::sub_graph(5));
  return ir::Graph::from_serialized(std::move(stored));
}

// Tensor 0 is both a graph input and a DRAM weight. The two internal groups and the external one
// are built with different arguments (0, 1 and 7), so that swapping groups changes the value.
container::ClusteredGraph sample_clustered() {
  namespace samples = container::lir_samples;
  container::ClusteredGraph graph;
  graph.tensors.push(samples::bytes_tensor({4, 5}));
  graph.tensors.push(samples::bytes_tensor({6}));
  graph.inputs = {TensorIndex{0}};
  graph.outputs = {TensorIndex{1}};
  graph.dram_weight_tensors = {TensorIndex{0}};
  for (std::uint8_t i = 0; i < 2; ++i) {
    ir::OperatorGroup group;
    group.add_operator(samples::sub_graph(i));
    graph.internal_subgraphs.push_back(std::move(group));
  }
  graph.external_operators.add_operator(samples::sub_graph(7));
  return graph;
}

// One sample for each level that RecordSeeds::ir tells apart, in the order of its branches; a new
// level needs an entry here to be seeded.
std::vector<VelmoraIR> sample_irs() {
  std::vector<VelmoraIR> irs;
  irs.push_back(VelmoraIR{sample_dfg()});
  irs.push_back(VelmoraIR{container::LoweredGraph{sample_dfg()}});
  irs.push_back(VelmoraIR{sample_clustered()});
  irs.push_back(VelmoraIR{container::lir_samples::lir()});
  irs.push_back(VelmoraIR{container::lir_samples::resource_lir()});
  irs.push_back(VelmoraIR{container::sample_edf(2, 1)});
  return irs;
}

// A JSON fixture as the writer writes its value; a fixture that does not read, as it is.
template <class T>
void json_fixture(SeedWriter& seeds, LoweredRecord record, const std::filesystem::path& path) {
  // The two ways out give the same layout, a selector byte and then the text, which is how
  // lowered_records splits its input. For Command the byte is 5, and 5 % 8 picks Command again.
  // The fallback has to add the byte by hand, because it writes raw text and not a value.
  const std::vector<std::uint8_t> bytes = file_bytes(path);
  const std::string text(bytes.begin(), bytes.end());
  auto value = base::from_json_text<T>(text);
  if (value) return seeds.record("lowered_records", record, *value);
  seeds.write("lowered_records", std::string(1, static_cast<char>(record)) + text);
}

}  // namespace

// Seeds come from whole containers first, then from operator kinds, then from loose records and
// JSON fixtures. The configuration override lasts until the function returns and must stay ahead
// of the calls that build tensor units, program_kinds among them.
void write_ir_seeds(SeedWriter& seeds) {
  // The tensor-unit fixtures are laid out for their eight slices.
  config::ScopedConfigOverride unit_config(tu::unit_fixtures::unit_config());
  RecordSeeds records(seeds);
  for (const VelmoraIR& ir : sample_irs()) {
    // A sample that does not serialise loses only its container seed; its records are still
    // written.
    if (auto bytes = ir.to_bytes()) seeds.write("container_bytes", *bytes);
    records.ir(ir);
  }
  for (const char* name : {"edf_container.bin", "lir_container.bin", "lir_command_container.bin",
                           "lir_tu_ops_container.bin"}) {
    // The bytes are written before they are parsed, so a fixture that does not read is still a
    // container seed and merely adds no records.
    const std::vector<std::uint8_t> bytes = file_bytes(std::filesystem::path(NPU_TEST_DATA_DIR) / name);
    seeds.write("container_bytes", bytes);
    if (auto ir = VelmoraIR::from_bytes(bytes)) records.ir(*ir);
  }

  std::vector<ir::OperatorKind> kinds = default_kinds();
  for (ir::OperatorKind& kind : ir::testing::buildable_kind_samples()) kinds.push_back(std::move(kind));
  // The returned vector lives until the loop ends and nobody else uses it, so its elements can be
  // moved out.
  for (ir::OperatorKind& kind : program_kinds()) kinds.push_back(std::move(kind));
  // Going through operator_ also writes the graphs, units, commands and passes that a kind holds,
  // not just the operator.
  for (ir::OperatorKind& kind : kinds) records.operator_(ir::Operator{"op", std::move(kind)});

  for (const auto& resource : container::lir_samples::every_resource_instruction()) {
    records.lowered(LoweredRecord::ResourceInstruction, resource);
  }
  records.lowered(LoweredRecord::TensorUnit, tu::unit_fixtures::minimal_unit(8));

  std::vector<std::filesystem::path> commands;
  // Unlike file_bytes, this throws when the directory cannot be opened.
  for (const auto& entry : std::filesystem::directory_iterator(NPU_COMMAND_FIXTURE_DIR)) {
    if (entry.path().extension() == ".json") commands.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting makes the seeds come out in the same order
  // on every run.
  std::sort(commands.begin(), commands.end());
  for (const auto& path : commands) json_fixture<ir::Command>(seeds, LoweredRecord::Command, path);
  const std::filesystem::path passes(NPU_VE_PASS_FIXTURE_DIR);
  for (const char* name : {"ve_pass_full.json", "ve_pass_bare.json", "ve_pass_parts.json"}) {
    json_fixture<ir::VePass>(seeds, LoweredRecord::VePass, passes / name);
  }
  json_fixture<ir::VeMultiPass>(seeds, LoweredRecord::VeMultiPass, passes / "ve_multi_pass.json");
}

}  // namespace npu::fuzz
