#pragma once
// Operator: a name and one of the 69 operator kinds (OperatorKind), the node of every IR level.
// The kind structs live in namespace ir::kind, one per row of kind_table.h, each a record of its
// fields in declaration order; nothing is checked when a kind or an operator is built.
//
// Copying an operator copies its kind with every nested record, kind and graph; only the data
// buffers of nested graphs' tensors are shared. Copying, comparing or releasing a kind needs the
// complete Graph: include ir/graph/graph.h where that happens.
//
// Forms: the debug form of every kind is generated (Noop { input: TensorIndex(0), output:
// TensorIndex(1) }); the display form (display(), "{}") is the short text that verification
// messages and the graph printer show.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/ordered_map.h"
#include "base/result.h"
#include "base/text_table.h"
#include "ir/ops/kind_table.h"
#include "ir/ops/kind_types.h"
#include "ir/ops/operator_index.h"
#include "ir_common/types/display.h"

namespace npu::base {
class DebugFormatter;
class JsonWriter;
}
namespace npu::ir_common {
class TensorLookup;
}

// Sequence walkers over a row's (init, Type, field) entries.
// A walker expands (e)(e)...(e) to its text for each entry, ending on a dangling walker name that
// NPU_KIND_END pastes to a macro of no text.
#define NPU_KIND_END(...) NPU_KIND_END_(__VA_ARGS__)
#define NPU_KIND_END_(...) __VA_ARGS__##_END
#define NPU_KIND_INIT_val {}
#define NPU_KIND_INIT_box
#define NPU_KIND_MEMBERS(fields) NPU_KIND_END(NPU_KIND_MEMBER_A fields)
#define NPU_KIND_MEMBER_A(init, type, name) type name NPU_KIND_INIT_##init; NPU_KIND_MEMBER_B
#define NPU_KIND_MEMBER_B(init, type, name) type name NPU_KIND_INIT_##init; NPU_KIND_MEMBER_A
#define NPU_KIND_MEMBER_A_END
#define NPU_KIND_MEMBER_B_END
#define NPU_KIND_FIELDS(fields) NPU_KIND_END(NPU_KIND_FIELD_A fields)
#define NPU_KIND_FIELD_A(init, type, name) , field(#name, &Self::name) NPU_KIND_FIELD_B
#define NPU_KIND_FIELD_B(init, type, name) , field(#name, &Self::name) NPU_KIND_FIELD_A
#define NPU_KIND_FIELD_A_END
#define NPU_KIND_FIELD_B_END

namespace npu::ir {

namespace kind {

#define NPU_KIND_STRUCT(Name, entries)                                \
  struct Name {                                                       \
    NPU_KIND_MEMBERS(entries)                                         \
    bool operator==(const Name&) const = default;                     \
    static constexpr auto describe() {                                \
      using namespace base::fields;                                   \
      using Self = Name;                                              \
      return record<Self>(#Name NPU_KIND_FIELDS(entries));            \
    }                                                                 \
  };
NPU_OPERATOR_KINDS(NPU_KIND_STRUCT)
#undef NPU_KIND_STRUCT

}  // namespace kind

namespace kind_detail {
template <class Ignored, class... Kinds>
struct Union {
  using type = std::variant<Kinds...>;
};
}  // namespace kind_detail

#define NPU_KIND_ALTERNATIVE(Name, entries) , kind::Name
#define NPU_KIND_NAME(Name, entries) #Name,

// The kinds' names in declaration order.
inline constexpr std::array kOperatorKindNames{NPU_OPERATOR_KINDS(NPU_KIND_NAME)};
inline constexpr std::size_t kOperatorKindCount = kOperatorKindNames.size();

struct OperatorKind {
  using Value = kind_detail::Union<void NPU_OPERATOR_KINDS(NPU_KIND_ALTERNATIVE)>::type;
  Value value;

  OperatorKind() = default;
  template <class K>
    requires std::is_constructible_v<Value, K&&> &&
             (!std::is_same_v<std::remove_cvref_t<K>, OperatorKind>)
  OperatorKind(K&& kind) : value(std::forward<K>(kind)) {}

  // The kind's position in the catalogue (0 for Noop to 68 for LowLevelLastMask).
  std::size_t position() const { return value.index(); }
  // The kind's name, as in the catalogue.
  std::string_view name() const { return kOperatorKindNames[value.index()]; }

  template <class K>
  bool is() const { return std::holds_alternative<K>(value); }
  template <class K>
  const K* get_if() const { return std::get_if<K>(&value); }
  template <class K>
  K* get_if() { return std::get_if<K>(&value); }

  // ---- Operands (operands.cc) ----
  // Every kind has one fixed order of inputs and one of outputs; positions in these lists are how
  // verification, graph ports and rewiring name an operand. An absent optional operand takes no
  // position. A CorvaneCommandSpec answers for its inner kind, which must be a CorvaneCommand
  // (otherwise every accessor stops with "inner must be CorvaneCommand").
  using OperandRefs = std::vector<std::reference_wrapper<ir_common::TensorIndex>>;
  std::vector<ir_common::TensorIndex> inputs() const;
  std::vector<ir_common::TensorIndex> outputs() const;
  // The same lists appended to `out`: walks over many operators reuse one buffer.
  void append_inputs(std::vector<ir_common::TensorIndex>& out) const;
  void append_outputs(std::vector<ir_common::TensorIndex>& out) const;
  // The operand fields themselves, in the same order, for replacing operands in place.
  OperandRefs inputs_mut();
  OperandRefs outputs_mut();
  // The operand at a position, or "invalid input index#{position}" / "invalid output index#..".
  base::Result<ir_common::TensorIndex> input(std::uint64_t position) const;
  base::Result<ir_common::TensorIndex> output(std::uint64_t position) const;
  // Position 0, for callers that know it exists: none stops with the index-out-of-range message.
  ir_common::TensorIndex first_input() const;
  ir_common::TensorIndex first_output() const;
  // Replaces the operand that input(position) / output(position) reads; a position out of range
  // is the same error as there and changes nothing.
  base::Status set_input(std::uint64_t position, ir_common::TensorIndex tensor);
  base::Status set_output(std::uint64_t position, ir_common::TensorIndex tensor);

  // ---- Classification (classification.cc, conv_shapes.cc) ----
  // Whether the kind works on lowered tensors; a kind holding a graph is low level when every
  // operator of that graph is (an empty graph counts).
  bool is_low_level() const;
  // Whether the operator leaves its data as it is, so its consumers may read its input instead.
  // Tensors are looked up by index; a missing one is the lookup's error.
  base::Result<bool> is_noop(const ir_common::TensorLookup& tensors) const;
  // The output shape a Conv (unlabeled sizes) / Conv2d (labeled axes) must have; any other kind
  // is the error "Not a convolution operator:\n" and its debug form. Attributes that the shape
  // rules cannot take are refused with an error naming the field.
  base::Result<ir_common::UnlabeledShape> conv_output_shape(
      const ir_common::TensorLookup& tensors) const;
  base::Result<ir_common::LabeledShape> conv2d_output_shape(
      const ir_common::TensorLookup& tensors) const;
  // The tables of the program an operator holds, in the order its graph node shows them; empty
  // for kinds without one.
  std::vector<base::TextTable> detail_tables() const;

  // ---- Memory kinds, requirement and scratchpads (memory_kinds.cc, memory_requirement.cc,
  // scratchpads.cc) ----
  // Operand -> memory kind, in insertion order: a tensor inserted twice takes the later kind and
  // keeps its first position, so the lists drawn from a map come out the same on every run.
  using BufferTypeMap = base::OrderedMap<ir_common::TensorIndex, ir_common::MemoryKind>;
  // Operand -> byte offset from the start of the first output, for operands sharing its storage.
  using AliasMap = base::OrderedMap<ir_common::TensorIndex, std::int64_t>;
  // Where each input / output lives. A malformed operator (operand lists that do not match its
  // nested graph, a nested tensor or producer missing, a CorvaneCommandSpec around another kind)
  // is an error report naming the kind: such operators arrive from containers and replies. The
  // same holds for a malformed command (a Concat's offsets, a shared output, a scratchpad in both
  // sets, an indirect loop that cannot be laid out) in the calls below.
  base::Result<BufferTypeMap> input_buffer_types() const;
  base::Result<BufferTypeMap> output_buffer_types() const;
  // The operands of one memory kind, in the map's order.
  base::Result<std::vector<ir_common::TensorIndex>> dram_inputs() const;
  base::Result<std::vector<ir_common::TensorIndex>> spm_inputs() const;
  base::Result<std::vector<ir_common::TensorIndex>> dram_outputs() const;
  base::Result<std::vector<ir_common::TensorIndex>> spm_outputs() const;
  // The operands that share storage with the first output in `memory`, with their offsets.
  // Offsets beyond the signed 64-bit range and missing tensors are errors.
  base::Result<AliasMap> aliased_tensor_offsets(const ir_common::TensorLookup& tensors,
                                                ir_common::MemoryKind memory) const;
  // Bytes the operator needs in `memory`: 0 for high-level kinds, the largest need of the nested
  // operators for kinds holding a graph, else the span of the first output with its aliased
  // operands, the other inputs once each and the further outputs, each rounded up to whole SRAM
  // pages in SRAM. A dynamic shape is "has dynamic shape:\n" and the kind's debug form.
  base::Result<std::uint64_t> memory_requirement(const ir_common::TensorLookup& tensors,
                                                 ir_common::MemoryKind memory) const;
  // The operands that tensor-unit programs use as scratchpads: compile-time ones, and all (with
  // the runtime one) each once.
  base::Result<std::vector<ir_common::TensorIndex>> compile_time_scratchpads() const;
  base::Result<std::vector<ir_common::TensorIndex>> scratchpads() const;

  // ---- JSON form (operator_json.cc) ----
  // {"Name":{fields in declaration order}}; nested graphs in their stored form.
  void serialize(base::JsonWriter& w) const;
  // The kind whose name is the first of the catalogue present as a key; its fields all read,
  // every failure collected.
  static base::Result<OperatorKind, base::FromValueError> from_value(const base::JsonValue& value);

  bool operator==(const OperatorKind&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<OperatorKind>(field("value", &OperatorKind::value));
  }
};
#undef NPU_KIND_ALTERNATIVE
#undef NPU_KIND_NAME

static_assert(kOperatorKindCount == 69);
static_assert(std::variant_size_v<OperatorKind::Value> == kOperatorKindCount);

// The debug form, compiled once (operator_forms.cc).
void debug_fmt(base::DebugFormatter& f, const OperatorKind& kind);
// The display form: a fixed text per kind with its key attributes.
void display(std::string& out, const OperatorKind& kind);

struct Operator {
  std::string name;
  OperatorKind option;

  // {"name":...,"option":<kind>} (operator_json.cc); the reader collects both fields' failures.
  void serialize(base::JsonWriter& w) const;
  static base::Result<Operator, base::FromValueError> from_value(const base::JsonValue& value);

  // Appends the operator's graphviz node `node_name`: an HTML-like table of a row of input
  // ports, the label (index and display form), the detail tables and a row of output ports,
  // coloured by kind, with `byte_size` as its outer label. A kind holding a graph first draws
  // that graph as a cluster named and titled after the node (graph/graphviz_operator.cc).
  void write_graphviz_node(std::string& out, OperatorIndex index, std::uint64_t byte_size,
                           std::string_view node_name) const;

  bool operator==(const Operator&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Operator>("Operator", field("name", &Operator::name),
                            field("option", &Operator::option));
  }
};

void debug_fmt(base::DebugFormatter& f, const Operator& op);
// The JSON forms as the engines' hooks, so every writer and reader of a value holding operators
// calls the ones compiled in operator_json.cc.
void write_json(base::JsonWriter& w, const OperatorKind& kind);
base::Result<OperatorKind, base::FromValueError> read_json(const base::JsonValue& value,
                                                           base::Tag<OperatorKind>);
void write_json(base::JsonWriter& w, const Operator& op);
base::Result<Operator, base::FromValueError> read_json(const base::JsonValue& value,
                                                       base::Tag<Operator>);
// The kind's display form and a line feed, then the name one "/" part a line: "name: " and the
// first part, "  /" and each further part, each line ended by a line feed.
void display(std::string& out, const Operator& op);

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::OperatorKind);
NPU_DISPLAY_FORMATTER(npu::ir::Operator);
