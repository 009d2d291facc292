// Operator classification: low-level kinds (nested graphs included) and the no-op rules over a
// tensor map.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "aten/aten.h"
#include "ir/ops/primitive_op.h"
#include "ir_common/tensor/map.h"
#include "tests/ir/kind_samples.h"
#include "tests/support/panic_text.h"

namespace npu::ir::testing {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;
using ir_common::TensorLike;
using ir_common::AxisIndex;
using ir_common::AxisTag;
using ir_common::TensorLikeMap;

// Tests two questions asked of an operator kind: whether it is low level, and whether it does
// nothing for a given map of tensors. The name sets here split the catalogue for the first test,
// and small helpers build graphs, tensors and operators so that the later tests can be written as
// tables of cases. Lookup errors and a missing first input get tests of their own, because the
// first comes back as an error value and the second stops the program. A kind named in neither set
// is expected to be low level.
const std::set<std::string> kHighLevelKinds = {
    "Noop", "Aten", "Primitive", "TacticKernel", "Lower", "Unlower", "Concatenation", "Slice",
    "Reshape", "Gather", "Scatter", "Bridge", "HaloExchange", "TacticRestride", "ModelRewriter",
    "ModelCompression", "Cast", "GatherKernel", "ScatterKernel", "TensorDmaGather",
    "TensorDmaScatter", "BcqConv", "BcqLinear", "Einsum", "TensorKernel", "Conv", "Conv2d"};
// These kinds take their level from the graph inside them, so they belong to neither the high nor
// the low count.
const std::set<std::string> kNestingKinds = {"SubGraph", "Repeat", "RepeatedContraction",
                                             "RepeatOverSplit"};

TEST(Classification, LowLevelKinds) {
  // The two lists and the nesting kinds split the catalogue.
  ASSERT_EQ(kHighLevelKinds.size(), 27u);
  std::size_t low = 0;
  for (std::string_view name : kOperatorKindNames) {
    // The set is keyed by std::string and its default ordering cannot search by string_view, so
    // the name is copied first.
    const std::string n(name);
    if (!kHighLevelKinds.contains(n) && !kNestingKinds.contains(n)) ++low;
  }
  // Together the groups make 27 + 4 + 38 = 69 names. A new kind in the catalogue raises the count
  // to 39 until it is sorted into a set or the number is updated. A misspelt entry in the
  // high-level set has the same effect, because the set keeps its size while the real name is
  // counted as low.
  EXPECT_EQ(low, 38u);

  // Samples nest graphs without operators: low level.
  for (const OperatorKind& kind : buildable_kind_samples()) {
    const std::string name(kind.name());
    // Nesting kinds are not in the high-level set, so their samples are expected to be low level
    // here; the next test covers graphs that do hold operators.
    EXPECT_EQ(kind.is_low_level(), !kHighLevelKinds.contains(name)) << name;
  }
}

// Wraps the kinds in unnamed operators and adds them, in order, to a fresh small graph. An empty
// list returns that graph as it came, which the case named SubGraph of nothing relies on.
Graph graph_of(std::vector<OperatorKind> kinds) {
  Graph g = small_graph();
  for (OperatorKind& kind : kinds) g.operators.add_operator(Operator{"", std::move(kind)});
  return g;
}

// One high-level operator anywhere inside makes the outer kind high level. Conv is tried both
// before and after the slice, so a check of just the first or the last operator would fail. The
// Repeat cases add a second level: the graph holds a SubGraph, which in turn holds the slice and
// the Conv.
TEST(Classification, NestedGraphsAreAsLowLevelAsTheirOperators) {
  const OperatorKind slice = kind::LowLevelSlice{t(0), t(1), 0, AxisIndex{0}};
  const OperatorKind conv = kind::Conv{t(0), t(1), t(2), t(3), {}, {}, {}, {}, 1};
  const OperatorKind low_sub = kind::SubGraph{{t(0)}, {t(1)}, graph_of({slice, slice})};
  const OperatorKind high_sub = kind::SubGraph{{t(0)}, {t(1)}, graph_of({slice, conv})};
  const struct {
    const char* what;
    OperatorKind kind;
    bool low;
  } cases[] = {
      {"SubGraph of LowLevelSlice and Conv", high_sub, false},
      {"SubGraph of Conv then LowLevelSlice",
       kind::SubGraph{{t(0)}, {t(1)}, graph_of({conv, slice})}, false},
      {"SubGraph of two LowLevelSlices", low_sub, true},
      {"SubGraph of nothing", kind::SubGraph{{t(0)}, {t(1)}, graph_of({})}, true},
      {"Repeat over a low SubGraph", kind::Repeat{{t(0)}, {t(1)}, graph_of({low_sub}), 2}, true},
      {"Repeat over a high SubGraph", kind::Repeat{{t(0)}, {t(1)}, graph_of({high_sub}), 2},
       false},
      {"RepeatedContraction of a Conv", kind::RepeatedContraction{{t(0)}, t(1), graph_of({conv})},
       false},
      {"RepeatOverSplit of a LowLevelSlice", kind::RepeatOverSplit{{t(0)}, {t(1)}, {},
                                                                   graph_of({slice})},
       true},
      {"ScheduledSubGraph", kind::ScheduledSubGraph{}, true},
  };
  // EXPECT lets the loop go on after a mismatch, so one run reports every wrong case by its
  // description.
  for (const auto& c : cases) EXPECT_EQ(c.kind.is_low_level(), c.low) << c.what;
}

// Tensors 0 and 1: f32 [2, 3]; 2: f32 [3, 2]; 3: raw i8 [2, 3].
TensorLikeMap noop_tensors() {
  // The order of the pushes decides which tensor t(0) to t(3) refer to, so new tensors belong at
  // the end. Tensor 2 differs from tensor 0 in shape only and tensor 3 in type only, which lets a
  // case test one condition at a time.
  TensorLikeMap map;
  const ElementType f32(ElementKind::Float32);
  map.push(TensorLike::from_sizes({2, 3}, f32));
  map.push(TensorLike::from_sizes({2, 3}, f32));
  map.push(TensorLike::from_sizes({3, 2}, f32));
  map.push(TensorLike::from_sizes({2, 3}, ElementType(ElementKind::RawInt8)));
  return map;
}

// The operation comes first in the arguments to keep the case tables readable, while kind::Aten
// stores it last, after inputs and outputs.
OperatorKind aten_op(aten::Aten inner, std::vector<TensorIndex> inputs,
                     std::vector<TensorIndex> outputs) {
  return kind::Aten{std::move(inputs), std::move(outputs), std::move(inner)};
}

namespace prim = primitive_op;

kind::Primitive primitive(kind::IndexList inputs, TensorIndex output, PrimitiveOp op) {
  return kind::Primitive{std::move(inputs), output, std::move(op)};
}

// The rules differ in what they compare. For aten operators, ToCopy needs equal types and ignores
// the shape, Clone needs equal shapes and ignores the type, and Relu is not a no-op even when both
// match. Joining a single input counts as a no-op even if the shapes differ, as with t(0) to t(2).
// A permutation must be the identity, and an empty one counts as such.
TEST(Classification, NoopRules) {
  // The map holds indices 0 to 3 only. Cases using 50, 51, 60 or 61 would come back as errors if
  // the tensors were looked up, so their success shows that the answer was reached without the
  // map.
  const TensorLikeMap tensors = noop_tensors();
  // One non-empty entry, enough to turn both the padding case and the output-slice case into real
  // work.
  const kind::AxisPairList one_slice = {{AxisTag::labelled("H"), {0, 2}}};
  ir_common::PadAxisInfos pads;
  pads.inner.push_back({0, 1, {0, 1}});
  const struct {
    const char* what;
    OperatorKind kind;
    // Expected answer. For LowLevelMask it depends on the second number of the ranges: {3, 0} and
    // {5, 0} are empty despite their starts and give true, while {0, 0} with {0, 1} keeps one
    // element and gives false.
    bool noop;
  } cases[] = {
      {"Noop, tensors not looked up", kind::Noop{t(50), t(51)}, true},
      {"View of equal shapes and types", kind::View{t(0), t(1), 0}, true},
      {"View at offset 16", kind::View{t(0), t(1), 16}, false},
      {"View to another shape", kind::View{t(0), t(2), 0}, false},
      {"View to another type", kind::View{t(0), t(3), 0}, false},
      {"aten ToCopy between f32 of other shapes", aten_op(aten::op::ToCopy{}, {t(0)}, {t(2)}),
       true},
      {"aten ToCopy from f32 to i8", aten_op(aten::op::ToCopy{}, {t(0)}, {t(3)}), false},
      {"aten Clone of equal shapes, other types", aten_op(aten::op::Clone{}, {t(0)}, {t(3)}),
       true},
      {"aten Clone to another shape", aten_op(aten::op::Clone{}, {t(0)}, {t(2)}), false},
      {"aten ViewCopy of equal shapes", aten_op(aten::op::ViewCopy{}, {t(0)}, {t(1)}), true},
      {"aten Relu of equal shapes", aten_op(aten::op::Relu{}, {t(0)}, {t(1)}), false},
      {"aten ScalarTensor without inputs", aten_op(aten::op::ScalarTensor{}, {}, {t(1)}), false},
      {"aten Clone without outputs", aten_op(aten::op::Clone{}, {t(0)}, {}), false},
      {"Concatenation of two inputs", kind::Concatenation{{t(0), t(1)}, t(1), AxisIndex{0}},
       false},
      {"Concatenation of one input", kind::Concatenation{{t(0)}, t(2), AxisIndex{0}}, true},
      {"LowLevelJoin of one input", kind::LowLevelJoin{{t(0)}, t(1), AxisIndex{0}}, true},
      {"Coalesce of no input", kind::Coalesce{{}, t(1), {}, false}, false},
      {"Reshape between equal shapes", kind::Reshape{t(0), t(3)}, true},
      {"Reshape to another shape", kind::Reshape{t(0), t(2)}, false},
      {"LowLevelIntraPad without padding", kind::LowLevelIntraPad{t(0), t(2), {}, {}}, true},
      {"LowLevelIntraPad with padding", kind::LowLevelIntraPad{t(0), t(1), one_slice, {}}, false},
      {"LowLevelMask of empty ranges", kind::LowLevelMask{t(0), t(2), {{3, 0}, {5, 0}}, {}}, true},
      {"LowLevelMask keeping one element", kind::LowLevelMask{t(0), t(1), {{0, 0}, {0, 1}}, {}},
       false},
      {"LowLevelLastMask without pads", kind::LowLevelLastMask{t(0), t(2), {}}, true},
      {"LowLevelLastMask with a pad", kind::LowLevelLastMask{t(0), t(1), {{}, pads}}, false},
      {"LowLevelTranspose2 without slices", kind::LowLevelTranspose2{t(0), t(1), {}, {}, {}},
       true},
      {"LowLevelTranspose2 to another shape", kind::LowLevelTranspose2{t(0), t(2), {}, {}, {}},
       false},
      {"LowLevelTranspose2 with an output slice, tensors not looked up",
       kind::LowLevelTranspose2{t(60), t(61), {}, one_slice, {}}, false},
      {"Primitive Noop, tensors not looked up", primitive({t(50)}, t(51), prim::Noop{}), true},
      {"Primitive Cast to another shape, same type", primitive({t(0)}, t(2), prim::Cast{}), true},
      {"Primitive Cast to another type", primitive({t(0)}, t(3), prim::Cast{}), false},
      {"Primitive Concat of one input", primitive({t(0)}, t(2), prim::Concat{0}), true},
      {"Primitive Concat of two inputs", primitive({t(0), t(1)}, t(1), prim::Concat{0}), false},
      {"Primitive Pad of equal shapes", primitive({t(0)}, t(1), prim::Pad{0, 1, 1, {}}), true},
      {"Primitive Tile of equal shapes, other types", primitive({t(0)}, t(3), prim::Tile{0, 1}), true},
      {"Primitive Reshape to another shape", primitive({t(0)}, t(2), prim::Reshape{{-1}}), false},
      {"Primitive Permute [0, 2, 1]", primitive({t(50)}, t(51), prim::Permute{{0, 2, 1}}), false},
      {"Primitive Permute [0, 1, 2]", primitive({t(50)}, t(51), prim::Permute{{0, 1, 2}}), true},
      {"Primitive Permute []", primitive({}, t(51), prim::Permute{}), true},
      {"Primitive Add, never", primitive({t(0)}, t(1), prim::Add{}), false},
      {"Gather, never", kind::Gather{t(0), t(1), t(1), 0, {}}, false},
      {"Unpack, never", kind::Unpack{t(0), t(1)}, false},
  };
  for (const auto& c : cases) {
    auto result = c.kind.is_noop(tensors);
    // ASSERT rather than EXPECT, because the next line dereferences the result and may do so only
    // when it holds a value.
    ASSERT_TRUE(result.has_value()) << c.what << ": " << result.error().message();
    EXPECT_EQ(*result, c.noop) << c.what;
  }
}

// A tensor that is not in the map gives an error result that names its index. In the View case
// both tensors are missing and the message names 42, which fixes the order: the input is looked up
// before the output.
TEST(Classification, NoopLookupFailures) {
  const TensorLikeMap tensors = noop_tensors();
  const struct {
    const char* what;
    OperatorKind kind;
    const char* message;
  } cases[] = {
      {"missing output", kind::Reshape{t(0), t(77)}, "no tensor exists for 77"},
      {"missing input", kind::View{t(42), t(77), 0}, "no tensor exists for 42"},
      {"missing aten input", aten_op(aten::op::Clone{}, {t(9)}, {t(1)}), "no tensor exists for 9"},
  };
  for (const auto& c : cases) {
    auto result = c.kind.is_noop(tensors);
    // The error may be read only when there is no value, so a case that unexpectedly succeeds ends
    // the test here.
    ASSERT_FALSE(result.has_value()) << c.what;
    EXPECT_EQ(result.error().message(), c.message) << c.what;
  }
}

// The rows that compare the first input need one.
TEST(Classification, PrimitiveNoopWithoutFirstInputStops) {
  const TensorLikeMap tensors = noop_tensors();
  // These operations look at their first input to decide, so an empty input list is a broken
  // precondition and not a lookup error. Permute with no inputs, in the table above, still gets an
  // answer because it depends on the permutation alone.
  for (const PrimitiveOp& op : {PrimitiveOp(prim::Cast{}), PrimitiveOp(prim::Slice{}),
                                PrimitiveOp(prim::Stride{0, 1})}) {
    const OperatorKind kind = primitive({}, t(1), op);
    // The call runs inside a lambda so that the text of the panic can be captured and compared.
    // The result is cast to void because only the panic matters.
    EXPECT_EQ(::npu::testing::panic_text_of([&] { (void)kind.is_noop(tensors); }),
              "index out of bounds: the len is 0 but the index is 0")
        << op.name();
  }
}

TEST(Classification, NoKindBuiltSoFarHasDetailTables) {
  // Covers just the kinds that buildable_kind_samples returns. The first sample to report a table
  // fails here, and the message gives its name.
  for (const OperatorKind& kind : buildable_kind_samples()) {
    EXPECT_TRUE(kind.detail_tables().empty()) << kind.name();
  }
}

}  // namespace
}  // namespace npu::ir::testing
