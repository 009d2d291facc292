// Tensor descriptions: the short names of all element types, quantised types with their first
// parameter, and the shape texts of the kinds that print differently.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "ir/graph/print/tensor_text.h"
#include "tests/ir/graph/print/print_fixtures.h"

namespace npu::ir::print_testing {
namespace {

using ir_common::QuantizationInfo;
using ir_common::TensorShape;

TEST(PrintTensorText, ShortNamesOfEveryElementType) {
  // In kind order, as the text's table lists them.
  const std::array<const char*, ir_common::kNumElementKinds> names = {
      "f32",    "bf16",   "f16",    "f8_e4",  "f8_e5",   "f64",     "bool",
      "raw_i4", "raw_i5", "raw_i8", "raw_i9", "raw_u8",  "raw_i16", "raw_i32",
      "raw_i64", "u8",    "i8",     "i32",    "i4",      "i4_decoded", "double_i4"};
  for (std::size_t k = 0; k < names.size(); ++k) {
    const auto kind = static_cast<ElementKind>(k);
    if (ir_common::is_quantized_kind(kind)) {
      const ElementType type = ElementType::quantized(kind, QuantizationInfo{{{0, 1}}, {}});
      EXPECT_EQ(element_type_text(type), std::string(names[k]) + "([], (0, 1), 1)");
    } else {
      EXPECT_EQ(element_type_text(ElementType(kind)), names[k]);
    }
  }
}

TEST(PrintTensorText, QuantizedTypesShowAxesFirstParameterAndCount) {
  struct Case {
    const char* what;
    QuantizationInfo info;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"one parameter per axis 0", {{{-1, 1}}, {0}}, "i8([AxisIndex(0)], (-1, 1), 1)"},
      {"the first of three, shortest decimals", {{{-0.5, 2.25}, {9, 9}, {7, 7}}, {1, 3}},
       "i8([AxisIndex(1), AxisIndex(3)], (-0.5, 2.25), 3)"},
      {"no parameter: nothing read past the list", {{}, {0}}, "i8([AxisIndex(0)], (none, none), 0)"},
      {"positional, never an exponent", {{{1e-7, 1e20}}, {}},
       "i8([], (0.0000001, 100000000000000000000), 1)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(element_type_text(ElementType::quantized(ElementKind::Int8, c.info)), c.text) << c.what;
  }
}

TEST(PrintTensorText, ShapeTexts) {
  using namespace ir_common;
  const auto tag = [](const char* label) { return AxisTag::labelled(label); };
  ProjectionShape projection{{{{tag("N"), 2, 8}}, 0},
                             {},
                             {{{tag("W"), 8, 1}, {tag("H"), 2, 8}}, 0},
                             {{{tag("C"), 16, 1}}, 0},
                             32};
  DynamicStridedShape dynamic;
  dynamic.axes.push_back({AxisTag::none(), SymExpr::var("s0"), SymExpr::constant(1)});
  dynamic.axes.push_back({AxisTag::none(), SymExpr::constant(4), SymExpr::constant(1)});
  struct Case {
    const char* what;
    TensorShape shape;
    const char* text;
  };
  const std::vector<Case> cases = {
      {"concrete sizes", TensorShape(UnlabeledShape{{1, 3, 224}}), "UnlabeledShape(1, 3, 224)"},
      {"labeled sizes in axis order",
       TensorShape(LabeledShape{AxisSizeMap{{Axis::Channel, 3}, {Axis::Width, 4}}}),
       "LabeledShape(3, 4)"},
      {"a scalar has no sizes", TensorShape::wrapped_scalar(), "WrappedScalarShape()"},
      {"symbolic sizes", TensorShape(dynamic), "DynamicStridedShape(s0, 4)"},
      {"projection parts quoted, an empty part leaves its separators",
       TensorShape(projection), R"(ProjectionShape("N=2 |  | W=8, H=2 | C=16 [32]"))"},
  };
  for (const Case& c : cases) EXPECT_EQ(shape_text(c.shape), c.text) << c.what;
}

TEST(PrintTensorText, DescriptionNamesTheTensorKindByItsData) {
  EXPECT_EQ(tensor_description(plain()), "Tensor(UnlabeledShape(2, 3), f32)");
  EXPECT_EQ(tensor_description(with_data(plain())), "BufferedTensor(UnlabeledShape(2, 3), f32)");
}

}  // namespace
}  // namespace npu::ir::print_testing
