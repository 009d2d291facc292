// The printed-form catalogue as one table: every type of the catalogue has a row that is either
// checked (its representative value's compact form, character for character, and an alternate
// form holding the same text laid out over lines) or pending, saying what is not compared yet.
// A type of the catalogue without a row, a row for no type of the catalogue, or kinds out of tag
// order fail the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/padding.h"
#include "ir_common/types/sparsity.h"
#include "tests/ir/catalogue/catalogue_row.h"

namespace npu::ir::catalogue_testing {
namespace {

// The catalogue's types, group by group, as the catalogue names them; the operator kinds follow
// as "OperatorKind::<variant>" in tag order.
const std::vector<std::string_view> kCatalogueTypes = {
    // Shapes, axes, multi-shapes and symbolic sizes.
    "AlignedNum", "Axis", "AxisIndex", "AxisSizeMap", "AxisTag", "AxisTagLabel", "BufferShape",
    "DynamicAxisTagSizeStride", "DynamicShape", "DynamicStridedShape", "LabeledShape", "MultiShape",
    "ProjectionShape", "SparseAxis", "SparseAxisMap", "SparseAxisSymbol", "SparseLabelStride",
    "StridedAxes", "StridedShape", "SymExpr", "SymOp", "TaggedShape", "TagSize", "TagSizeStride",
    "TensorShape", "UInt30", "UnlabeledShape",
    // Tensors, element types, buffers, padding and sparsity.
    "Buffer", "ElementType", "GeneralPadding", "MemoryKind", "PadAxisInfo", "PadAxisInfos",
    "PadInfo", "PadValue", "QuantizationInfo", "QuantizationParameter", "SparseAxisInfo",
    "SparseRatio", "Sparsity", "TensorDescriptor", "TensorIndex", "TensorLike", "TensorSource",
    "TensorUid",
    // Graphs, operator groups, tensor maps, the graph logger and transformers.
    "Checkpoint", "EmptyTensorRemover", "Graph", "GraphLogger", "GraphLoggerInner", "IndexedMap",
    "NoopRemover", "OperatorGroup", "SharedOutput", "TensorLikeMap",
    // Operators and their attributes.
    "AccMajorMode", "Clipping", "ContractionReduceMode", "HeightWidth", "LoweredSlide",
    "ModelCompressionKind", "ModelRewriterKind", "Operator", "OperatorIndex", "OperatorKind",
    "Padding", "PrimitiveOp", "ReduceOpKind", "SyncDirection", "SyncKind", "TensorOptions",
    "ZeroPoint",
    // Tensor-unit blocks.
    "ContextId", "CorvaneAlu", "ExecutionContext", "FetchSequencerKind", "FetchUnit",
    "FxpShiftRoundingMode", "GatContractionMode", "GlobalAdderTree", "LoadVectorRegisterFile",
    "LocalVectorReduceTree", "LvContractionMode", "OperationUnit", "OriginalShape", "PromotionInfo",
    "ReadMode", "TensorUnit", "TileAxisSize", "TransposeEngine", "TrfWriteBack",
    "VectorRegisterFileIndexer", "VectorRegisterFileSequencer", "VectorRegisterFileUnit",
    "WriteToTensorRegisterFile", "WriteToVectorRegisterFile"};

std::vector<CatalogueRow> all_catalogue_rows() {
  std::vector<CatalogueRow> rows;
  for (auto group : {shape_catalogue_rows, tensor_catalogue_rows, graph_catalogue_rows,
                     operator_catalogue_rows, tensor_unit_catalogue_rows, kind_catalogue_rows}) {
    for (CatalogueRow& row : group()) rows.push_back(std::move(row));
  }
  return rows;
}

// The text with every blank removed and the trailing commas that the alternate form adds dropped:
// equal for the two forms of one value exactly when they hold the same pieces in the same order.
std::string catalogue_pieces(const std::string& text) {
  std::string pieces;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if ((c == '}' || c == ')' || c == ']') && !pieces.empty() && pieces.back() == ',')
      pieces.pop_back();
    pieces += c;
  }
  return pieces;
}

TEST(PrintedFormCatalogue, EveryTypeHasOneRowAndEveryKindStandsInTagOrder) {
  std::vector<std::string> expected(kCatalogueTypes.begin(), kCatalogueTypes.end());
  for (std::string_view name : kOperatorKindNames)
    expected.push_back("OperatorKind::" + std::string(name));
  std::map<std::string, int> seen;
  std::vector<std::string> kinds;
  for (const CatalogueRow& row : all_catalogue_rows()) {
    ++seen[row.type];
    if (row.type.starts_with("OperatorKind::")) kinds.push_back(row.type);
  }
  for (const std::string& type : expected) {
    EXPECT_EQ(seen[type], 1) << "row " << type << ": neither checked nor pending, or given twice";
    seen.erase(type);
  }
  for (const auto& [type, count] : seen)
    ADD_FAILURE() << "row " << type << " is no type of the catalogue";
  const std::vector<std::string> kinds_in_order(expected.end() - kOperatorKindCount,
                                                expected.end());
  EXPECT_EQ(kinds, kinds_in_order);
}

TEST(PrintedFormCatalogue, CheckedRowsPrintEveryMemberInOrderInBothForms) {
  std::size_t checked = 0;
  for (const CatalogueRow& row : all_catalogue_rows()) {
    if (!row.pending.empty()) {
      EXPECT_FALSE(row.print) << "row " << row.type << " is pending and checked at once";
      continue;
    }
    ++checked;
    const std::string compact = row.print(false);
    EXPECT_EQ(compact, row.expected) << "row " << row.type;
    const std::string alternate = row.print(true);
    EXPECT_EQ(catalogue_pieces(alternate), catalogue_pieces(row.expected))
        << "row " << row.type << ", alternate form:\n"
        << alternate;
  }
  EXPECT_GE(checked, 120u);
}

// Unit variants named None of unrelated types print alike: only the member name around them
// tells them apart.
TEST(PrintedFormCatalogue, VariantsNamedNonePrintAlike) {
  using namespace ir_common;
  const std::vector<std::string> texts = {
      base::debug_string(AxisTag::none()),
      base::debug_string(TensorSource{tensor_source::None{}}),
      base::debug_string(ZeroPointSource{zero_point_source::None{}}),
      base::debug_string(std::optional<TensorIndex>{}),
      base::debug_string(AxisTag::none(), true),
  };
  for (const std::string& text : texts) EXPECT_EQ(text, "None");
}

// Two whole alternate renderings: the padding description of the printing rules, and a
// checkpoint whose maps nest one level deeper.
TEST(PrintedFormCatalogue, AlternateFormLayout) {
  using namespace ir_common;
  const PadInfo pad{PadValue::zero(), PadAxisInfos{{PadAxisInfo{0, 4, {1, 3}}}}};
  EXPECT_EQ(base::debug_string(pad, true),
            "PadInfo {\n"
            "    pad_value: Zero,\n"
            "    pad_axis_infos: PadAxisInfos(\n"
            "        [\n"
            "            PadAxisInfo {\n"
            "                offset: 0,\n"
            "                size: 4,\n"
            "                slices_to_pad: 1..3,\n"
            "            },\n"
            "        ],\n"
            "    ),\n"
            "}");
  Checkpoint checkpoint;
  checkpoint.num_tensors = 2;
  checkpoint.consumer_map[TensorIndex{1}] = {OperatorIndex{0}};
  EXPECT_EQ(base::debug_string(checkpoint, true),
            "Checkpoint {\n"
            "    num_tensors: 2,\n"
            "    next_operator_index: 0,\n"
            "    inputs: [],\n"
            "    outputs: [],\n"
            "    hidden_outputs: [],\n"
            "    producer_map: {},\n"
            "    consumer_map: {\n"
            "        TensorIndex(\n"
            "            1,\n"
            "        ): [\n"
            "            OperatorIndex(\n"
            "                0,\n"
            "            ),\n"
            "        ],\n"
            "    },\n"
            "}");
}

}  // namespace
}  // namespace npu::ir::catalogue_testing
