// The normalisation, reduction, sorting, gather and scatter, pooling, padding and resampling
// importers on hand-built nodes: every name once from a well-formed node written from its
// schema, then each family's own rules (defaults, keyword-only and optional attributes, explicit
// None, where each operand is read from) and which fault of a node is reported first.
#include <gtest/gtest.h>

#include <set>
#include <variant>

#include "base/debug.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"

namespace npu::torch_import {
namespace {

using namespace testing;
namespace op = aten::op;
using aten::Scalar;
using aten::ScalarType;
using ir_common::TensorIndex;
using NpInts = std::vector<std::int64_t>;
using NpFloats = std::vector<double>;

// x -> 0, y -> 1, w -> 2, b -> 3, m -> 4, v -> 5, out's outputs 0, 1, 2 -> 6, 7, 8 and single's
// only output -> 9; a new constant gets 10.
TensorTable np_table() {
  // A row's position is its tensor id, so the ids in every expectation below depend on this order,
  // and a row inserted before the end shifts the ids after it. The second number of each pair is
  // the output index. "out" has three rows so that nodes with one, two or three outputs can all be
  // looked up, while "single" stops at index 0 so that asking it for output 1 must fail.
  return tensor_table({{"x", 0}, {"y", 0}, {"w", 0}, {"b", 0}, {"m", 0},
                       {"v", 0}, {"out", 0}, {"out", 1}, {"out", 2}, {"single", 0}});
}

// One set of operands serves all the tests. Because each is a name from the table, swapping two of
// them in a node changes the expected input ids: {y, x} as the first two operands gives {1, 0},
// not {0, 1}.
const fx::Argument x = arg_node("x"), y = arg_node("y"), w = arg_node("w"), b = arg_node("b"),
                   m = arg_node("m"), v = arg_node("v");
// The ids of w and b in np_table, wrapped the way the batch normalisation operators hold weight
// and bias. These two are expected in the operator's own fields and not in the input list: a node
// over x, w, b, m, v has inputs {0, 4, 5} and carries 2 and 3 here. They must follow any
// reordering of the table.
const TensorIndex kW{2}, kB{3};

// The expected failure for an argument that is present but has the wrong kind. The text includes
// the argument's debug form, so the argument passed here has to equal the one placed in the node.
// The type is the importer's own spelling, such as "f64", "Vec<i64>" or "Kind". An argument that
// is absent is reported differently, through missing_argument or missing_operand.
Failed np_refused(const char* type, const fx::Argument& argument) {
  return Failed{std::string("incompatible argument type for ") + type + ", input is " +
                  base::debug_string(argument)};
}
// The expected failure when a node's output has no row in the table. np_no_output("single", 1)
// gives: failed to get tensor (PyTorch { node: "single", index: 1 }). Index 1 is the first one
// that fails for "single", since its output 0 is registered.
Failed np_no_output(const char* node, int index) {
  return Failed{std::string("failed to get tensor (PyTorch { node: \"") + node +
                  "\", index: " + std::to_string(index) + " })"};
}

// Every op name of the six families once, each node written from its schema with every
// attribute given, so that no default hides a transposed position.
TEST(NormPoolImportersTest, EveryNameImportsFromAWellFormedNode) {
  // An integer zero, which the operator must keep as a given correction. It differs both from an
  // absent correction, which is expected as nullopt, and from a float scalar such as the 0.5 of
  // the var_mean case.
  const Scalar zero = Scalar::of_int(0);
  // Each entry is a label, a node and the expected inputs, outputs and operator. The values are
  // picked so that misplaced arguments show up: avg_pool3d has kernel {2, 3, 4}, stride {1, 2, 3}
  // and padding {0, 1, 2}, so exchanging any two lists changes the result. Flags and dims mostly
  // differ from their defaults for the same reason: sort uses dim 0 and descending true, where
  // leaving them out would give -1 and false. Operands also appear out of table order, as in
  // scatter_add over w, y, x, which must give {2, 1, 0}.
  const std::vector<ImportCase> cases = {
      // Normalisations and distance.
      {"_native_batch_norm_legit",
       call_node("aten::_native_batch_norm_legit",
                 {x, w, b, m, v, arg_bool(true), arg_float(0.1), arg_float(1e-5)}),
       imported({0, 4, 5}, {6, 7, 8}, op::NativeBatchNormLegit{kW, kB, true, 0.1, 1e-5})},
      {"_native_batch_norm_legit_no_training",
       call_node("aten::_native_batch_norm_legit_no_training",
                 {x, w, b, m, v, arg_float(0.2), arg_float(1e-3)}),
       imported({0, 4, 5}, {6, 7, 8}, op::NativeBatchNormLegitNoTraining{kW, kB, 0.2, 1e-3})},
      {"_native_batch_norm_legit.no_stats",
       call_node("aten::_native_batch_norm_legit.no_stats",
                 {x, w, b, arg_bool(false), arg_float(0.3), arg_float(1e-4)}),
       imported({0}, {6, 7, 8}, op::NativeBatchNormLegitNoStats{kW, kB, false, 0.3, 1e-4})},
      {"_cdist_forward", call_node("aten::_cdist_forward", {x, y, arg_float(1.5), arg_int(2)}),
       imported({0, 1}, {6}, op::CdistForward{1.5, 2})},
      // Reductions and softmax.
      {"_softmax", call_node("aten::_softmax", {x, arg_int(1), arg_bool(true)}),
       imported({0}, {6}, op::Softmax{1, true})},
      {"sum.dim_IntList",
       call_node("aten::sum.dim_IntList", {x, arg_ints({0, 1}), arg_bool(true)},
                 {{"dtype", arg_dtype(fx::Dtype::Float64)}}),
       imported({0}, {6}, op::SumDimIntList{NpInts{0, 1}, true, ScalarType::Double})},
      {"prod", call_node("aten::prod", {x}, {{"dtype", arg_dtype(fx::Dtype::Int32)}}),
       imported({0}, {6}, op::Prod{ScalarType::Int})},
      {"prod.dim_int",
       call_node("aten::prod.dim_int", {x, arg_int(-2), arg_bool(true)},
                 {{"dtype", arg_dtype(fx::Dtype::Int64)}}),
       imported({0}, {6}, op::ProdDimInt{-2, true, ScalarType::Int64})},
      {"var.dim", call_node("aten::var.dim", {x, arg_ints({1}), arg_bool(false), arg_bool(true)}),
       imported({0}, {6}, op::VarDim{NpInts{1}, false, true})},
      {"var.correction",
       call_node("aten::var.correction", {x, arg_ints({1})},
                 {{"correction", arg_int(0)}, {"keepdim", arg_bool(true)}}),
       imported({0}, {6}, op::VarCorrection{NpInts{1}, zero, true})},
      {"var_mean.correction",
       call_node("aten::var_mean.correction", {x, arg_ints({0})},
                 {{"correction", arg_float(0.5)}, {"keepdim", arg_bool(true)}}),
       imported({0}, {6, 7}, op::VarMeanCorrection{NpInts{0}, Scalar::of_float(0.5), true})},
      // Scatters, gathers and index_select: self, index, then src.
      {"scatter.src", call_node("aten::scatter.src", {x, arg_int(1), y, w}),
       imported({0, 1, 2}, {6}, op::ScatterSrc{1})},
      {"scatter.value", call_node("aten::scatter.value", {x, arg_int(0), y, arg_float(2.5)}),
       imported({0, 1}, {6}, op::ScatterValue{0, Scalar::of_float(2.5)})},
      {"scatter_add", call_node("aten::scatter_add", {w, arg_int(-1), y, x}),
       imported({2, 1, 0}, {6}, op::ScatterAdd{-1})},
      {"scatter_reduce.two",
       call_node("aten::scatter_reduce.two", {x, arg_int(2), y, w, arg_node("amax")},
                 {{"include_self", arg_bool(false)}}),
       imported({0, 1, 2}, {6}, op::ScatterReduceTwo{2, "amax", false})},
      {"index_select", call_node("aten::index_select", {x, arg_int(3), y}),
       imported({0, 1}, {6}, op::IndexSelect{3})},
      {"gather", call_node("aten::gather", {y, arg_int(1), x}, {{"sparse_grad", arg_bool(true)}}),
       imported({1, 0}, {6}, op::Gather{1, true})},
      // Sorting: values, then indices.
      {"sort", call_node("aten::sort", {x, arg_int(0), arg_bool(true)}),
       imported({0}, {6, 7}, op::Sort{0, true})},
      {"topk", call_node("aten::topk", {x, arg_int(3), arg_int(0), arg_bool(false), arg_bool(false)}),
       imported({0}, {6, 7}, op::Topk{3, 0, false, false})},
      // Pools.
      {"_adaptive_avg_pool2d", call_node("aten::_adaptive_avg_pool2d", {x, arg_ints({1, 2})}),
       imported({0}, {6}, op::AdaptiveAvgPool2d{{1, 2}})},
      {"_adaptive_avg_pool2d_backward", call_node("aten::_adaptive_avg_pool2d_backward", {y, x}),
       imported({1, 0}, {6}, op::AdaptiveAvgPool2dBackward{})},
      {"_adaptive_avg_pool3d", call_node("aten::_adaptive_avg_pool3d", {x, arg_ints({1, 2, 3})}),
       imported({0}, {6}, op::AdaptiveAvgPool3d{{1, 2, 3}})},
      {"avg_pool2d",
       call_node("aten::avg_pool2d", {x, arg_ints({3, 3}), arg_ints({2, 2}), arg_ints({1, 1}),
                                      arg_bool(true), arg_bool(false), arg_int(4)}),
       imported({0}, {6}, op::AvgPool2d{{3, 3}, {2, 2}, {1, 1}, true, false, 4})},
      {"avg_pool2d_backward",
       call_node("aten::avg_pool2d_backward", {y, x, arg_ints({3, 2}), arg_ints({2, 1}),
                                               arg_ints({1, 0}), arg_bool(true), arg_bool(false),
                                               arg_int(5)}),
       imported({1, 0}, {6}, op::AvgPool2dBackward{{3, 2}, {2, 1}, {1, 0}, true, false, 5})},
      {"avg_pool3d",
       call_node("aten::avg_pool3d", {x, arg_ints({2, 3, 4}), arg_ints({1, 2, 3}),
                                      arg_ints({0, 1, 2}), arg_bool(true), arg_bool(false),
                                      arg_int(6)}),
       imported({0}, {6}, op::AvgPool3d{{2, 3, 4}, {1, 2, 3}, {0, 1, 2}, true, false, 6})},
      {"max_pool2d_with_indices",
       call_node("aten::max_pool2d_with_indices", {x, arg_ints({3, 3}), arg_ints({2, 1}),
                                                   arg_ints({1, 0}), arg_ints({2, 3}),
                                                   arg_bool(true)}),
       imported({0}, {6, 7}, op::MaxPool2dWithIndices{{3, 3}, {2, 1}, {1, 0}, {2, 3}, true})},
      {"max_pool2d_with_indices_backward",
       call_node("aten::max_pool2d_with_indices_backward",
                 {y, x, arg_ints({2, 2}), arg_ints({1, 2}), arg_ints({0, 1}), arg_ints({3, 1}),
                  arg_bool(true), w}),
       imported({1, 0, 2}, {6},
             op::MaxPool2dWithIndicesBackward{{2, 2}, {1, 2}, {0, 1}, {3, 1}, true})},
      {"max_pool3d_with_indices",
       call_node("aten::max_pool3d_with_indices", {x, arg_ints({2, 2, 2}), arg_ints({1, 1, 2}),
                                                   arg_ints({1, 0, 0}), arg_ints({1, 2, 1}),
                                                   arg_bool(true)}),
       imported({0}, {6, 7},
             op::MaxPool3dWithIndices{{2, 2, 2}, {1, 1, 2}, {1, 0, 0}, {1, 2, 1}, true})},
      // Padding, upsampling and col2im.
      {"reflection_pad1d", call_node("aten::reflection_pad1d", {x, arg_ints({1, 2})}),
       imported({0}, {6}, op::ReflectionPad1d{{1, 2}})},
      {"reflection_pad2d", call_node("aten::reflection_pad2d", {x, arg_ints({1, 1, 2, 2})}),
       imported({0}, {6}, op::ReflectionPad2d{{1, 1, 2, 2}})},
      {"reflection_pad3d", call_node("aten::reflection_pad3d", {y, arg_ints({1, 2, 3, 4, 5, 6})}),
       imported({1}, {6}, op::ReflectionPad3d{{1, 2, 3, 4, 5, 6}})},
      {"replication_pad2d", call_node("aten::replication_pad2d", {x, arg_ints({0, 1, 0, 1})}),
       imported({0}, {6}, op::ReplicationPad2d{{0, 1, 0, 1}})},
      {"replication_pad3d",
       call_node("aten::replication_pad3d", {x, arg_ints({2, 2, 1, 1, 0, 0})}),
       imported({0}, {6}, op::ReplicationPad3d{{2, 2, 1, 1, 0, 0}})},
      {"upsample_bilinear2d.vec",
       call_node("aten::upsample_bilinear2d.vec",
                 {x, arg_ints({32, 16}), arg_bool(true), arg_floats({2.0, 0.5})}),
       imported({0}, {6}, op::UpsampleBilinear2dVec{NpInts{32, 16}, true, NpFloats{2.0, 0.5}})},
      {"upsample_nearest2d.vec",
       call_node("aten::upsample_nearest2d.vec", {x, arg_ints({64, 32}), arg_floats({1.5, 3.0})}),
       imported({0}, {6}, op::UpsampleNearest2dVec{NpInts{64, 32}, NpFloats{1.5, 3.0}})},
      {"col2im",
       call_node("aten::col2im", {x, arg_ints({4, 5}), arg_ints({2, 3}), arg_ints({1, 2}),
                                  arg_ints({0, 1}), arg_ints({2, 1})}),
       imported({0}, {6}, op::Col2im{{4, 5}, {2, 3}, {1, 2}, {0, 1}, {2, 1}})},
  };
  // Gathers the distinct operator names that the nodes really target. A set is used so that an
  // entry repeated by mistake adds nothing and makes the final count fall short.
  std::set<std::string> names;
  for (const auto& c : cases) {
    // A new table for each case, because an import may append constants to the one it is given.
    // With a shared table, a constant made by one case would fail the size check of every later
    // case and hide which one made it.
    TensorTable table = np_table();
    // Both outcomes are turned into text before they are compared, so a success and a failure can
    // be set against each other and a mismatch prints readably. EXPECT rather than ASSERT lets the
    // loop go on to the remaining names after a mismatch.
    EXPECT_EQ(outcome_text(import_outcome(c.node, table)), outcome_text(c.expected)) << c.what;
    // Ten is the row count of np_table and has to change with it. One constant too many would take
    // id 10 and make the size 11. The check also covers number arguments: the 2.5 of scatter.value
    // must stay a scalar inside the operator and not become a tensor.
    EXPECT_EQ(table.tensors.size(), 10u) << c.what << ": a tensor operand makes no constant";
    // The name is read from the node's target and not from the label, so a label that disagrees
    // with its node cannot make up the count. std::get throws if the target is not a torch
    // operator, which these nodes' targets must therefore be.
    names.insert(std::get<fx::TargetTorchOp>(c.node.target.value).name);
  }
  // The total is 4 normalisations and distance, 7 reductions and softmax, 6 scatters, gathers and
  // index_select, 2 sorts, 9 pools and 8 paddings, upsamplings and col2im. It is kept by hand, so
  // a new name needs both an entry above and a higher number here.
  EXPECT_EQ(names.size(), 36u) << "each name of the six families once";
}

// Covers two kinds of tensor argument: input and running statistics are required operands, while
// weight and bias may be None or left out and then stay nullopt. The fault cases fix the reading
// order: required operands first, then weight, bias, training and momentum. Changing that order in
// the importer changes which message a doubly faulty node gives.
TEST(NormPoolImportersTest, BatchNormalisationsAndDistance) {
  // An integer list can never stand for a tensor, so it serves as the bad weight or bias. Its
  // content shows in the expected messages as VecInt([1]), which ties those strings to this value.
  const fx::Argument list = arg_ints({1});
  // Most order cases hold two faults and expect only the earlier one. With {x, list, b, m}, weight
  // is a list and position 4 is empty, and the report is the absent running_var. In the
  // all-keyword case w is passed as bias, so kW lands in the second field, and running_mean v with
  // running_var m gives inputs {1, 5, 4}. The _cdist_forward cases separate an absent
  // compute_mode, which gives nullopt, from an explicit None, which is refused as an i64. They
  // also show that p must be a float: 2.0 passes and the integer 2 does not.
  expect_import_cases(np_table, {
      {"weight and bias None stay empty beside three inputs",
       call_node("aten::_native_batch_norm_legit",
                 {x, arg_none(), arg_none(), m, v, arg_bool(false), arg_float(0.1), arg_float(1e-5)}),
       imported({0, 4, 5}, {6, 7, 8},
             op::NativeBatchNormLegit{std::nullopt, std::nullopt, false, 0.1, 1e-5})},
      {"no_stats with weight and bias None has one input",
       call_node("aten::_native_batch_norm_legit.no_stats",
                 {x, arg_none(), arg_none(), arg_bool(true), arg_float(0.1), arg_float(1e-5)}),
       imported({0}, {6, 7, 8},
             op::NativeBatchNormLegitNoStats{std::nullopt, std::nullopt, true, 0.1, 1e-5})},
      {"running statistics by keyword beside a positional weight and bias",
       call_node("aten::_native_batch_norm_legit_no_training", {x, w, b},
                 {{"running_mean", m}, {"running_var", v}, {"momentum", arg_float(0.1)},
                  {"eps", arg_float(1e-5)}}),
       imported({0, 4, 5}, {6, 7, 8}, op::NativeBatchNormLegitNoTraining{kW, kB, 0.1, 1e-5})},
      {"everything by keyword, weight left out",
       call_node("aten::_native_batch_norm_legit", {},
                 {{"input", y}, {"bias", w}, {"running_mean", v}, {"running_var", m},
                  {"training", arg_bool(true)}, {"momentum", arg_float(0.5)}, {"eps", arg_float(0.25)}}),
       imported({1, 5, 4}, {6, 7, 8}, op::NativeBatchNormLegit{std::nullopt, kW, true, 0.5, 0.25})},
      {"position 5 of no_training is momentum, a float",
       call_node("aten::_native_batch_norm_legit_no_training",
                 {x, w, b, m, v, arg_bool(true), arg_float(1e-5)}),
       np_refused("f64", arg_bool(true))},
      {"an integer momentum is refused",
       call_node("aten::_native_batch_norm_legit",
                 {x, w, b, m, v, arg_bool(true), arg_int(0), arg_float(1e-5)}),
       np_refused("f64", arg_int(0))},
      {"a batch normalisation needs its three outputs",
       call_node("aten::_native_batch_norm_legit.no_stats",
                 {x, w, b, arg_bool(true), arg_float(0.1), arg_float(1e-5)}, {}, "single"),
       np_no_output("single", 1)},
      {"a missing running_var is refused before a bad weight is read",
       call_node("aten::_native_batch_norm_legit_no_training", {x, list, b, m}), missing_operand("aten::_native_batch_norm_legit_no_training", "'running_var' (position 4)")},
      {"a list weight is refused though weight is optional",
       call_node("aten::_native_batch_norm_legit_no_training",
                 {x, list, b, m, v, arg_float(0.1), arg_float(1e-5)}),
       Failed{"Failed to transform torch_gm_rs::Argument VecInt([1]) to TensorIndex!"}},
      {"weight is read before bias",
       call_node("aten::_native_batch_norm_legit.no_stats",
                 {x, arg_bool(true), list, arg_bool(true), arg_float(0.1), arg_float(1e-5)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"}},
      {"the optional tensors are read before the flags",
       call_node("aten::_native_batch_norm_legit",
                 {x, w, list, m, v, arg_int(1), arg_float(0.1), arg_float(1e-5)}),
       Failed{"Failed to transform torch_gm_rs::Argument VecInt([1]) to TensorIndex!"}},
      {"training is read before momentum",
       call_node("aten::_native_batch_norm_legit",
                 {x, w, b, m, v, arg_int(1), arg_int(0), arg_float(1e-5)}),
       np_refused("bool", arg_int(1))},
      {"a missing eps is refused",
       call_node("aten::_native_batch_norm_legit.no_stats", {x, w, b, arg_bool(true), arg_float(0.1)}),
       missing_argument("aten::_native_batch_norm_legit.no_stats", "'eps' (position 5)")},
      {"_cdist_forward without compute_mode leaves it empty",
       call_node("aten::_cdist_forward", {x, y, arg_float(2)}),
       imported({0, 1}, {6}, op::CdistForward{2.0, std::nullopt})},
      {"_cdist_forward with p the integer 2", call_node("aten::_cdist_forward", {x, y, arg_int(2)}),
       np_refused("f64", arg_int(2))},
      {"_cdist_forward refuses compute_mode None",
       call_node("aten::_cdist_forward", {x, y, arg_float(2), arg_none()}),
       np_refused("i64", arg_none())},
      {"_cdist_forward by keyword",
       call_node("aten::_cdist_forward", {}, {{"x1", y}, {"x2", x}, {"p", arg_float(1)},
                                              {"compute_mode", arg_int(0)}}),
       imported({1, 0}, {6}, op::CdistForward{1.0, 0})},
  });
}

// The optional dim has three states that must not be merged: left out gives nullopt, an empty list
// is kept as an empty list, and an explicit None is refused. Correction is more lenient, since
// None there counts as not given. The tests also pin which attributes are read by keyword alone.
TEST(NormPoolImportersTest, ReductionsAndSoftmax) {
  // Used both as a valid dim list and, where a scalar is wanted, as a wrong correction. In the
  // second use the same object feeds the node and the expected message, which keeps the two in
  // step.
  const fx::Argument list = arg_ints({1});
  // Extra positional values for keyword-only attributes are skipped without an error.
  // var.correction over {x, [1], true, 3} still yields keepdim false and no correction, and prod
  // with Int8 at position 1 yields no dtype. The default of var.dim differs in kind: unbiased is
  // true when absent, while keepdim is false. A negative dim such as -1 is stored as written,
  // because the input's rank plays no part in these expectations.
  expect_import_cases(np_table, {
      {"sum with self alone", call_node("aten::sum.dim_IntList", {x}),
       imported({0}, {6}, op::SumDimIntList{std::nullopt, false, std::nullopt})},
      {"sum keeps an empty dim list, which differs from none",
       call_node("aten::sum.dim_IntList", {x, arg_empty_list()}),
       imported({0}, {6}, op::SumDimIntList{NpInts{}, false, std::nullopt})},
      {"sum refuses dim None", call_node("aten::sum.dim_IntList", {x, arg_none()}),
       np_refused("Vec<i64>", arg_none())},
      {"sum refuses a dtype that is no element type",
       call_node("aten::sum.dim_IntList", {x, list}, {{"dtype", arg_int(6)}}),
       np_refused("Kind", arg_int(6))},
      {"sum reads dim and keepdim by keyword",
       call_node("aten::sum.dim_IntList", {x}, {{"keepdim", arg_bool(true)}, {"dim", arg_ints({-1})}}),
       imported({0}, {6}, op::SumDimIntList{NpInts{-1}, true, std::nullopt})},
      {"prod never reads a positional dtype",
       call_node("aten::prod", {x, arg_dtype(fx::Dtype::Int8)}),
       imported({0}, {6}, op::Prod{std::nullopt})},
      {"prod.dim_int takes keepdim false", call_node("aten::prod.dim_int", {x, arg_int(0)}),
       imported({0}, {6}, op::ProdDimInt{0, false, std::nullopt})},
      {"prod.dim_int without dim is refused", call_node("aten::prod.dim_int", {x}), missing_argument("aten::prod.dim_int", "'dim' (position 1)")},
      {"var.dim takes unbiased true and keepdim false", call_node("aten::var.dim", {x, list}),
       imported({0}, {6}, op::VarDim{NpInts{1}, true, false})},
      {"var.dim with self alone has no dim", call_node("aten::var.dim", {x}),
       imported({0}, {6}, op::VarDim{std::nullopt, true, false})},
      {"var.correction with correction 0",
       call_node("aten::var.correction", {x, list}, {{"correction", arg_int(0)}}),
       imported({0}, {6}, op::VarCorrection{NpInts{1}, Scalar::of_int(0), false})},
      {"var.correction with correction None has none",
       call_node("aten::var.correction", {x, list}, {{"correction", arg_none()}}),
       imported({0}, {6}, op::VarCorrection{NpInts{1}, std::nullopt, false})},
      {"var.correction reads keepdim by keyword alone",
       call_node("aten::var.correction", {x, list, arg_bool(true), arg_int(3)}),
       imported({0}, {6}, op::VarCorrection{NpInts{1}, std::nullopt, false})},
      {"var.correction refuses a list correction",
       call_node("aten::var.correction", {x}, {{"correction", list}}), np_refused("Scalar", list)},
      {"var_mean.correction needs its second output",
       call_node("aten::var_mean.correction", {x, list}, {}, "single"), np_no_output("single", 1)},
      {"var_mean.correction with self alone",
       call_node("aten::var_mean.correction", {x}, {{"keepdim", arg_bool(true)}}),
       imported({0}, {6, 7}, op::VarMeanCorrection{std::nullopt, std::nullopt, true})},
      {"_softmax without half_to_float is refused", call_node("aten::_softmax", {x, arg_int(-1)}), missing_argument("aten::_softmax", "'half_to_float' (position 2)")},
      {"_softmax by keyword",
       call_node("aten::_softmax", {}, {{"self", y}, {"dim", arg_int(-1)}, {"half_to_float", arg_bool(false)}}),
       imported({1}, {6}, op::Softmax{-1, false})},
      {"_softmax refuses dim None", call_node("aten::_softmax", {x, arg_none(), arg_bool(false)}),
       np_refused("i64", arg_none())},
  });
}

// Both operators give values and then indices, so each success expects outputs 6 and 7. The cases
// pin the defaults that apply only when an argument is absent, and show that an explicit None or a
// value of another kind is refused instead of being replaced by the default.
TEST(NormPoolImportersTest, SortAndTopk) {
  // A symbolic size, which is not a plain integer even though it stands for one. It is kept in a
  // variable because the refusal must quote the very argument that the node holds.
  const fx::Argument k = arg_sym(fx_var("s0"));
  // Only self is given, so both attributes come from defaults: dim -1 and descending false.
  const fx::Node sort_x = call_node("aten::sort", {x});
  // Only k is given beside self, so dim becomes -1 and largest and sorted become true. The next
  // case passes the same k by keyword and must reach the same operator.
  const fx::Node topk_k3 = call_node("aten::topk", {x, arg_int(3)});
  // The case on "single" has two faults, a None dim and no second output, and expects the output's
  // message; the case before it has the None dim alone and gets the i64 refusal. A flag must be a
  // real Bool, so largest=1 is refused. Range is not checked at import: k -2 and dim -3 are
  // carried over unchanged.
  expect_import_cases(np_table, {
      {"sort(x)", sort_x, imported({0}, {6, 7}, op::Sort{-1, false})},
      {"sort(x, descending=True)", call_node("aten::sort", {x}, {{"descending", arg_bool(true)}}),
       imported({0}, {6, 7}, op::Sort{-1, true})},
      {"sort(x, dim=None) does not fall back to -1",
       call_node("aten::sort", {x}, {{"dim", arg_none()}}), np_refused("i64", arg_none())},
      {"sort asks for both outputs before reading arguments",
       call_node("aten::sort", {x}, {{"dim", arg_none()}}, "single"), np_no_output("single", 1)},
      {"topk(x, 3)", topk_k3, imported({0}, {6, 7}, op::Topk{3, -1, true, true})},
      {"topk(x, k=3)", call_node("aten::topk", {x}, {{"k", arg_int(3)}}),
       imported({0}, {6, 7}, op::Topk{3, -1, true, true})},
      {"topk(x, 3, largest=1)", call_node("aten::topk", {x, arg_int(3)}, {{"largest", arg_int(1)}}),
       np_refused("bool", arg_int(1))},
      {"topk keeps a negative k", call_node("aten::topk", {x, arg_int(-2), arg_int(-3)}),
       imported({0}, {6, 7}, op::Topk{-2, -3, true, true})},
      {"topk refuses a symbolic k", call_node("aten::topk", {x, k}), np_refused("i64", k)},
      {"topk without k is refused", call_node("aten::topk", {x}), missing_argument("aten::topk", "'k' (position 1)")},
  });
}

// Stride has the most delicate rule here. In a forward pool, an absent stride becomes the kernel,
// an empty list stays empty, None is refused, and a given stride is kept. A backward pool has no
// such fallback, so leaving stride out is an error. Code that reads these operators must therefore
// still expect an empty stride from a forward pool.
TEST(NormPoolImportersTest, Pools) {
  // Serves as both kernel and stride where the two need not be told apart. The cases about the
  // stride fallback use other kernels, such as {3, 3} or {2, 3, 4}, so that a fixed default of 2
  // could not pass for a copy of the kernel.
  const fx::Argument k22 = arg_ints({2, 2});
  // Backward pools list the gradient first, so {y, x} gives inputs {1, 0}, and the adaptive case
  // with grad_output x and self y gives {0, 1}. For the max pool, indices sit after the
  // attributes, at position 7, yet join the inputs as the third operand. Defaults seen here are
  // padding 0, dilation 1, ceil_mode false and count_include_pad true. divisor_override is nullopt
  // when absent, but an explicit None is refused. In the backward average pool ceil_mode is
  // required: five arguments fill positions 0 to 4, and position 5 is the first one reported.
  expect_import_cases(np_table, {
      {"avg_pool2d(x, [2, 2], [2, 2]) takes the defaults",
       call_node("aten::avg_pool2d", {x, k22, k22}),
       imported({0}, {6}, op::AvgPool2d{{2, 2}, {2, 2}, {0, 0}, false, true, std::nullopt})},
      {"avg_pool2d without stride steps by its kernel",
       call_node("aten::avg_pool2d", {x, arg_ints({3, 3})}),
       imported({0}, {6}, op::AvgPool2d{{3, 3}, {3, 3}, {0, 0}, false, true, std::nullopt})},
      {"avg_pool3d without stride steps by its kernel",
       call_node("aten::avg_pool3d", {x, arg_ints({2, 3, 4})}),
       imported({0}, {6}, op::AvgPool3d{{2, 3, 4}, {2, 3, 4}, {0, 0, 0}, false, true, std::nullopt})},
      {"max_pool3d_with_indices without stride steps by its kernel",
       call_node("aten::max_pool3d_with_indices", {x, arg_ints({2, 2, 2})}),
       imported({0}, {6, 7}, op::MaxPool3dWithIndices{{2, 2, 2}, {2, 2, 2}, {0, 0, 0}, {1, 1, 1}, false})},
      {"a stride keyword wins over the kernel",
       call_node("aten::max_pool2d_with_indices", {x, arg_ints({3, 3})}, {{"stride", arg_ints({1, 2})}}),
       imported({0}, {6, 7}, op::MaxPool2dWithIndices{{3, 3}, {1, 2}, {0, 0}, {1, 1}, false})},
      {"avg_pool2d keeps an empty stride", call_node("aten::avg_pool2d", {x, k22, arg_empty_list()}),
       imported({0}, {6}, op::AvgPool2d{{2, 2}, {}, {0, 0}, false, true, std::nullopt})},
      {"avg_pool2d refuses stride None", call_node("aten::avg_pool2d", {x, k22, arg_none()}),
       np_refused("Vec<i64>", arg_none())},
      {"avg_pool2d refuses divisor_override None",
       call_node("aten::avg_pool2d", {x, k22, k22, arg_ints({0, 0}), arg_bool(false), arg_bool(true),
                                      arg_none()}),
       np_refused("i64", arg_none())},
      {"avg_pool2d refuses a single kernel size", call_node("aten::avg_pool2d", {x, arg_int(2)}),
       np_refused("Vec<i64>", arg_int(2))},
      {"avg_pool2d without kernel_size is refused", call_node("aten::avg_pool2d", {x}), missing_argument("aten::avg_pool2d", "'kernel_size' (position 1)")},
      {"max_pool2d_with_indices(x, [2, 2], [2, 2])",
       call_node("aten::max_pool2d_with_indices", {x, k22, k22}),
       imported({0}, {6, 7}, op::MaxPool2dWithIndices{{2, 2}, {2, 2}, {0, 0}, {1, 1}, false})},
      {"a max pool needs its indices output",
       call_node("aten::max_pool2d_with_indices", {x, k22}, {}, "single"), np_no_output("single", 1)},
      {"the backward max pool takes indices by keyword",
       call_node("aten::max_pool2d_with_indices_backward",
                 {y, x, k22, k22, arg_ints({0, 0}), arg_ints({1, 1}), arg_bool(false)},
                 {{"indices", w}}),
       imported({1, 0, 2}, {6}, op::MaxPool2dWithIndicesBackward{{2, 2}, {2, 2}, {0, 0}, {1, 1}, false})},
      {"the backward max pool without indices is refused",
       call_node("aten::max_pool2d_with_indices_backward",
                 {y, x, k22, k22, arg_ints({0, 0}), arg_ints({1, 1}), arg_bool(false)}),
       missing_operand("aten::max_pool2d_with_indices_backward", "'indices' (position 7)")},
      {"the backward max pool has no default stride",
       call_node("aten::max_pool2d_with_indices_backward", {y, x, k22}, {{"indices", w}}), missing_argument("aten::max_pool2d_with_indices_backward", "'stride' (position 3)")},
      {"_adaptive_avg_pool2d by keyword",
       call_node("aten::_adaptive_avg_pool2d", {x}, {{"output_size", arg_ints({1, 1})}}),
       imported({0}, {6}, op::AdaptiveAvgPool2d{{1, 1}})},
      {"_adaptive_avg_pool2d_backward by keyword",
       call_node("aten::_adaptive_avg_pool2d_backward", {}, {{"grad_output", x}, {"self", y}}),
       imported({0, 1}, {6}, op::AdaptiveAvgPool2dBackward{})},
      {"avg_pool2d_backward without ceil_mode is refused",
       call_node("aten::avg_pool2d_backward", {y, x, k22, k22, arg_ints({0, 0})}), missing_argument("aten::avg_pool2d_backward", "'ceil_mode' (position 5)")},
      {"avg_pool2d_backward without divisor_override has none",
       call_node("aten::avg_pool2d_backward",
                 {y, x, k22, k22, arg_ints({0, 0}), arg_bool(false), arg_bool(true)}),
       imported({1, 0}, {6}, op::AvgPool2dBackward{{2, 2}, {2, 2}, {0, 0}, false, true, std::nullopt})},
  });
}

// Tensor operands and dim are interleaved in these signatures, so the cases check that each is
// taken from its own position or keyword. Operands are read before dim, which decides the message
// when both are wrong.
TEST(NormPoolImportersTest, GathersAndScatters) {
  // The reference form, with dim at position 1 between self and index. The keyword node below
  // describes the same call and must import to the same outcome.
  const fx::Node positional = call_node("aten::scatter.src", {x, arg_int(1), y, w});
  // No positional arguments at all, so every operand has to be found by its keyword.
  const fx::Node keywords =
      call_node("aten::scatter.src", {}, {{"self", x}, {"dim", arg_int(1)}, {"index", y}, {"src", w}});
  {
    // One table per import, so that anything the first import adds cannot affect the second.
    TensorTable t1 = np_table(), t2 = np_table();
    // This compares the two forms only with each other, so it would also hold if both failed
    // alike. The first case of the table below fixes the shared result to a successful ScatterSrc
    // with inputs {0, 1, 2}.
    EXPECT_EQ(outcome_text(import_outcome(keywords, t1)), outcome_text(import_outcome(positional, t2)));
  }
  // A list where one value is wanted: it is the wrong argument for scatter.value, and the refusal
  // quotes it.
  const fx::Argument list = arg_ints({1});
  // None is treated differently by argument. As the value of scatter.value or as an index it
  // counts as missing, while as the dim of gather it is refused as an i64. With {x, y},
  // index_select finds y in dim's place and nothing at position 2, so index is reported and dim is
  // never reached. The reduction is written with arg_node but is read as the text "sum", not as a
  // tensor, which is why the inputs remain {0, 1, 2}. A Bool value stays a Bool scalar and does
  // not turn into 1.
  expect_import_cases(np_table, {
      {"scatter.src by keyword", keywords, imported({0, 1, 2}, {6}, op::ScatterSrc{1})},
      {"scatter.value with value None is refused",
       call_node("aten::scatter.value", {x, arg_int(0), y, arg_none()}), missing_argument("aten::scatter.value", "'value' (position 3)")},
      {"scatter.value keeps a Bool", call_node("aten::scatter.value", {x, arg_int(0), y}, {{"value", arg_bool(true)}}),
       imported({0, 1}, {6}, op::ScatterValue{0, Scalar::of_bool(true)})},
      {"scatter.value refuses a list value", call_node("aten::scatter.value", {x, arg_int(0), y, list}),
       np_refused("Scalar", list)},
      {"gather(x, None, i)", call_node("aten::gather", {x, arg_none(), y}), np_refused("i64", arg_none())},
      {"gather takes sparse_grad false", call_node("aten::gather", {x, arg_int(1), y}),
       imported({0, 1}, {6}, op::Gather{1, false})},
      {"gather never reads a positional sparse_grad",
       call_node("aten::gather", {x, arg_int(1), y, arg_bool(true)}),
       imported({0, 1}, {6}, op::Gather{1, false})},
      {"index_select keeps a negative dim", call_node("aten::index_select", {x, arg_int(-1), y}),
       imported({0, 1}, {6}, op::IndexSelect{-1})},
      {"include_self defaults to true",
       call_node("aten::scatter_reduce.two", {x, arg_int(0), y, w, arg_node("sum")}),
       imported({0, 1, 2}, {6}, op::ScatterReduceTwo{0, "sum", true})},
      {"reduce must be text", call_node("aten::scatter_reduce.two", {x, arg_int(0), y, w, arg_int(1)}),
       np_refused("String", arg_int(1))},
      {"scatter_reduce.two without reduce is refused",
       call_node("aten::scatter_reduce.two", {x, arg_int(0), y, w}), missing_argument("aten::scatter_reduce.two", "'reduce' (position 4)")},
      {"include_self must be a Bool",
       call_node("aten::scatter_reduce.two", {x, arg_int(0), y, w, arg_node("prod")},
                 {{"include_self", arg_int(0)}}),
       np_refused("bool", arg_int(0))},
      {"src by keyword after three positional arguments",
       call_node("aten::scatter_add", {x, arg_int(0), y}, {{"src", w}}),
       imported({0, 1, 2}, {6}, op::ScatterAdd{0})},
      {"index is read at position 2, not 1", call_node("aten::index_select", {x, y}), missing_operand("aten::index_select", "'index' (position 2)")},
      {"operands are read before dim", call_node("aten::gather", {x, arg_none(), arg_bool(true)}),
       Failed{"Failed to transform torch_gm_rs::Argument Bool(true) to TensorIndex!"}},
      {"a missing index is refused", call_node("aten::scatter_add", {x, arg_int(0), arg_none(), w}), missing_operand("aten::scatter_add", "'index' (position 2)")},
  });
}

// Sizes and scales of an upsampling are each optional on their own, and giving both keeps both;
// neither is derived from the other at import. Padding lists, align_corners and the lists of
// col2im have no default, so leaving one out is reported with its name and position.
TEST(NormPoolImportersTest, PaddingUpsamplingAndCol2im) {
  // The scales are floats on purpose: the bilinear case that passes [2, 2] as integers is refused,
  // since an integer list is not converted to a float list.
  const fx::Argument twos = arg_floats({2.0, 2.0});
  // An absent size gives nullopt and an empty size list is kept, but None is refused even when
  // scales are present. The upsampling operand is called input, so a tensor passed as self is not
  // found and position 0 is reported missing. For col2im the order is output size, kernel,
  // dilation, padding, stride; the values {4, 4}, {2, 2}, {1, 1}, {0, 0}, {2, 2} show a dilation
  // and padding exchange, and without the last list position 5 is the one reported.
  expect_import_cases(np_table, {
      {"reflection_pad2d refuses a single padding", call_node("aten::reflection_pad2d", {x, arg_int(1)}),
       np_refused("Vec<i64>", arg_int(1))},
      {"replication_pad3d without padding is refused", call_node("aten::replication_pad3d", {x}), missing_argument("aten::replication_pad3d", "'padding' (position 1)")},
      {"upsample_nearest2d.vec with a size alone",
       call_node("aten::upsample_nearest2d.vec", {x, arg_ints({64, 64})}),
       imported({0}, {6}, op::UpsampleNearest2dVec{NpInts{64, 64}, std::nullopt})},
      {"upsample_nearest2d.vec with keyword scales alone",
       call_node("aten::upsample_nearest2d.vec", {}, {{"input", x}, {"scale_factors", twos}}),
       imported({0}, {6}, op::UpsampleNearest2dVec{std::nullopt, NpFloats{2.0, 2.0}})},
      {"upsample_nearest2d.vec refuses a None size",
       call_node("aten::upsample_nearest2d.vec", {x, arg_none(), twos}),
       np_refused("Vec<i64>", arg_none())},
      {"upsample_nearest2d.vec refuses None scales by keyword",
       call_node("aten::upsample_nearest2d.vec", {x, arg_ints({4, 4})}, {{"scale_factors", arg_none()}}),
       np_refused("Vec<f64>", arg_none())},
      {"upsample_nearest2d.vec keeps an empty size list",
       call_node("aten::upsample_nearest2d.vec", {x, arg_empty_list(), twos}),
       imported({0}, {6}, op::UpsampleNearest2dVec{NpInts{}, NpFloats{2.0, 2.0}})},
      {"upsampling reads input, not self",
       call_node("aten::upsample_nearest2d.vec", {}, {{"self", x}, {"output_size", arg_ints({2, 2})}}),
       missing_operand("aten::upsample_nearest2d.vec", "'input' (position 0)")},
      {"upsample_bilinear2d.vec(x, [32, 32], False)",
       call_node("aten::upsample_bilinear2d.vec", {x, arg_ints({32, 32}), arg_bool(false)}),
       imported({0}, {6}, op::UpsampleBilinear2dVec{NpInts{32, 32}, false, std::nullopt})},
      {"upsample_bilinear2d.vec without align_corners is refused",
       call_node("aten::upsample_bilinear2d.vec", {x, arg_ints({32, 32})}), missing_argument("aten::upsample_bilinear2d.vec", "'align_corners' (position 2)")},
      {"upsample_bilinear2d.vec refuses integer scales",
       call_node("aten::upsample_bilinear2d.vec", {x, arg_ints({32, 32}), arg_bool(true), arg_ints({2, 2})}),
       np_refused("Vec<f64>", arg_ints({2, 2}))},
      {"col2im stores its five lists in order",
       call_node("aten::col2im", {x, arg_ints({4, 4}), arg_ints({2, 2}), arg_ints({1, 1}),
                                  arg_ints({0, 0}), arg_ints({2, 2})}),
       imported({0}, {6}, op::Col2im{{4, 4}, {2, 2}, {1, 1}, {0, 0}, {2, 2}})},
      {"col2im without stride is refused",
       call_node("aten::col2im", {x, arg_ints({4, 4}), arg_ints({2, 2}), arg_ints({1, 1}), arg_ints({0, 0})}),
       missing_argument("aten::col2im", "'stride' (position 5)")},
  });
}

}  // namespace
}  // namespace npu::torch_import
