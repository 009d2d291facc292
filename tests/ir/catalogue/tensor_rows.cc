// Catalogue rows of tensors, element types, buffers, padding and sparsity.
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "ir/kernels/tensor_descriptor.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/padding.h"
#include "ir_common/types/sparsity.h"
#include "tests/ir/catalogue/catalogue_row.h"
#include "tu/dma/request.h"

namespace npu::ir::catalogue_testing {

using namespace ir_common;

// Builds the rows for tensors and the small records around them, again as a name, sample values
// and exact text. The quantization samples come first because the list of element types is filled
// from them, and the tensor and its buffer are used by more than one row. The set of tensor ids is
// filled through a reference into a source value, so it must be complete before the TensorSource
// row is pushed. Rows follow the alphabetical order of their names.
std::vector<CatalogueRow> tensor_catalogue_rows() {
  // Two parameters matched with axes 0 and 2. The negative zero is deliberate input for the
  // printer, which has to keep the sign and write -0.0.
  const QuantizationInfo per_axis{
      {QuantizationParameter{-1.0, 1.0}, QuantizationParameter{-0.0, 0.5}}, {0, 2}};
  // One parameter and no axes. The value 1e20 is expected in exponent form, whereas the
  // QuantizationParameter row expects 1e15 to be written out in full with a trailing .0.
  const QuantizationInfo per_tensor{{QuantizationParameter{-2.5, 1e20}}, {}};
  std::vector<ElementType> element_types;
  // Walks the kinds by number, so they must run from 0 without gaps, and their numeric order is
  // the order of the expected text.
  for (std::size_t k = 0; k < kNumElementKinds; ++k) {
    const auto kind = static_cast<ElementKind>(k);
    // Quantized kinds alternate between the two samples by parity: Uint8 is number 15 and gets
    // per_tensor, Int8 is number 16 and gets per_axis. Inserting a kind ahead of them shifts the
    // numbers and swaps the expected text of the quantized kinds that follow.
    element_types.push_back(is_quantized_kind(kind)
                                ? ElementType::quantized(kind, k % 2 ? per_tensor : per_axis)
                                : ElementType(kind));
  }
  // These are float literals and the text expects 0.1, so the value must be printed at single
  // precision; widened to double it would read 0.10000000149011612.
  const SparseRatio ratio{0.5f, 0.1f, false};
  TensorLike tensor;
  tensor.shape = UnlabeledShape{{3}};
  tensor.element_type = ElementType(ElementKind::RawUint8);
  // Three bytes to agree with the shape of size 3 and the one-byte element type set above; 255
  // shows that bytes print as unsigned numbers.
  tensor.buffer = Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 255});
  // The quote inside the name checks escaping: it has to come out with a backslash in front.
  tensor.name = "w\"1";
  tensor.source = TensorSource{tensor_source::Unknown{}};
  tensor.buffer_type = MemoryKind::Sram;
  TensorLike empty_tensor;  // every member at its default: empty shape, buffer and name
  // The shape is assigned explicitly so that the text can name TaggedShape. The members left alone
  // print as Float32, empty, an empty name, Some with no ids, and Dram.
  empty_tensor.shape = TaggedShape{};
  TensorSource some{tensor_source::Some{}};
  // A reference into the value held by some, so the inserts below change that object directly.
  // std::get requires that Some is the alternative held, which the line above ensures.
  auto& uids = std::get<tensor_source::Some>(some.value).tensor_uids;
  // Inserted in a different order from the one printed. The set sorts its ids, so the text lists
  // PyTorch add, PyTorch conv and then Tflite.
  uids.insert(TensorUid{tensor_uid::Tflite{1, 4}});
  uids.insert(TensorUid{tensor_uid::PyTorch{"conv", 2}});
  uids.insert(TensorUid{tensor_uid::PyTorch{"add", 0}});

  std::vector<CatalogueRow> rows;
  // A buffer with data ends its text with a newline. That newline also appears in the middle of
  // the TensorLike row, just before the name, while an empty buffer prints as the word empty.
  rows.push_back(checked_row("Buffer", tensor.buffer, "[1, 2, 255]\n"));
  rows.push_back(checked_row(
      "ElementType", element_types,
      "[Float32, Bfloat16, Float16, Float8e4m3, Float8e5m2, Float64, Bool, RawInt4, RawInt5, "
      "RawInt8, RawInt9, RawUint8, RawInt16, RawInt32, RawInt64, Uint8 { quantization_info: "
      "QuantizationInfo { quantization_parameters: [QuantizationParameter { min: -2.5, max: "
      "1e20 }], axes: [] } }, Int8 { quantization_info: QuantizationInfo { "
      "quantization_parameters: [QuantizationParameter { min: -1.0, max: 1.0 }, "
      "QuantizationParameter { min: -0.0, max: 0.5 }], axes: [0, 2] } }, Int32 { "
      "quantization_info: QuantizationInfo { quantization_parameters: [QuantizationParameter { "
      "min: -2.5, max: 1e20 }], axes: [] } }, Int4 { quantization_info: QuantizationInfo { "
      "quantization_parameters: [QuantizationParameter { min: -1.0, max: 1.0 }, "
      "QuantizationParameter { min: -0.0, max: 0.5 }], axes: [0, 2] } }, Int4Decoded { "
      "quantization_info: QuantizationInfo { quantization_parameters: [QuantizationParameter { "
      "min: -2.5, max: 1e20 }], axes: [] } }, DoubleInt4 { quantization_info: QuantizationInfo "
      "{ quantization_parameters: [QuantizationParameter { min: -1.0, max: 1.0 }, "
      "QuantizationParameter { min: -0.0, max: 0.5 }], axes: [0, 2] } }]"));
  rows.push_back(
      checked_row("GeneralPadding", GeneralPadding{1, 0}, "GeneralPadding { begin: 1, end: 0 }"));
  rows.push_back(checked_row(
      "MemoryKind",
      std::vector<MemoryKind>{MemoryKind::Dram, MemoryKind::Spm, MemoryKind::Sram, MemoryKind::Trf,
                              MemoryKind::Vrf, MemoryKind::Acc, MemoryKind::VAcc},
      "[Dram, Spm, Sram, Trf, Vrf, Acc, VAcc]"));
  // The last member is a pair of bounds and prints with two dots between them, so {1, 3} becomes
  // 1..3.
  rows.push_back(checked_row("PadAxisInfo", PadAxisInfo{2, 4, {1, 3}},
                             "PadAxisInfo { offset: 2, size: 4, slices_to_pad: 1..3 }"));
  // The wrapper prints its list in parentheses without a member name, and equal bounds still
  // print, as 0..0.
  rows.push_back(
      checked_row("PadAxisInfos", PadAxisInfos{{PadAxisInfo{0, 1, {0, 0}}}},
                  "PadAxisInfos([PadAxisInfo { offset: 0, size: 1, slices_to_pad: 0..0 }])"));
  rows.push_back(checked_row("PadInfo", PadInfo{PadValue::min(), {}},
                             "PadInfo { pad_value: Min, pad_axis_infos: PadAxisInfos([]) }"));
  // Only the custom value carries data, and it is expected in lower-case hexadecimal with its 0x
  // prefix.
  rows.push_back(checked_row(
      "PadValue",
      std::vector<PadValue>{PadValue::zero(), PadValue::min(), PadValue::custom(0xff80)},
      "[Zero, Min, Custom(0xff80)]"));
  rows.push_back(checked_row(
      "QuantizationInfo", per_axis,
      "QuantizationInfo { quantization_parameters: [QuantizationParameter { min: -1.0, max: "
      "1.0 }, QuantizationParameter { min: -0.0, max: 0.5 }], axes: [0, 2] }"));
  // Covers the number forms that are easy to break: NaN without a sign, a negative infinity, a
  // small value kept in exponent form and a large one written out in full.
  rows.push_back(checked_row(
      "QuantizationParameter",
      std::vector<QuantizationParameter>{
          {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()},
          {1e-5, 1e15}},
      "[QuantizationParameter { min: NaN, max: -inf }, QuantizationParameter { min: 1e-5, max: "
      "1000000000000000.0 }]"));
  // The two values cover a batch tag that is present and one that is absent. The axis prints in
  // the short form, such as C_2=8, while the tag inside Some prints with its member names.
  rows.push_back(checked_row(
      "SparseAxisInfo",
      std::vector<tu::SparseAxisInfo>{
          {TagSize{AxisTag::labelled("N"), 4}, AxisTag::labelled("B"), 1, 2, -1},
          {TagSize{AxisTag::label_stride("C", 2), 8}, std::nullopt, 0, 0, 0}},
      "[SparseAxisInfo { axis: N=4, batch_tag: Some(Label { inner: AxisTagLabel { inner: \"B\" "
      "} }), source_descriptor_index: 1, destination_descriptor_index: 2, dummy_index: -1 }, "
      "SparseAxisInfo { axis: C_2=8, batch_tag: None, source_descriptor_index: 0, "
      "destination_descriptor_index: 0, dummy_index: 0 }]"));
  rows.push_back(
      checked_row("SparseRatio", ratio, "SparseRatio { mean: 0.5, sigma: 0.1, sorted: false }"));
  rows.push_back(
      checked_row("Sparsity", Sparsity{-1, 2, 0, 8, ratio},
                  "Sparsity { dummy_index: -1, sparse_axis: 2, batch_axis: 0, total_batches: 8, "
                  "sparse_ratio: SparseRatio { mean: 0.5, sigma: 0.1, sorted: false } }"));
  rows.push_back(checked_row("TensorDescriptor",
                             TensorDescriptor{TaggedShape{{TagSize{AxisTag::labelled("W"), 4}}},
                                              ElementType(ElementKind::Float16)},
                             "TensorDescriptor { shape: [W=4], element_type: Float16 }"));
  rows.push_back(checked_row("TensorIndex", TensorIndex{42}, "TensorIndex(42)"));
  rows.push_back(checked_row(
      "TensorLike", std::vector<TensorLike>{tensor, empty_tensor},
      "[TensorLike { shape: UnlabeledShape { inner: [3] }, element_type: RawUint8, buffer: [1, "
      "2, 255]\n, name: \"w\\\"1\", source: Unknown, buffer_type: Sram }, TensorLike { shape: "
      "TaggedShape { inner: [] }, element_type: Float32, buffer: empty, name: \"\", source: "
      "Some { tensor_uids: {} }, buffer_type: Dram }]"));
  // Some with an empty set and None are different values and must stay distinguishable in the
  // text.
  rows.push_back(checked_row(
      "TensorSource",
      std::vector<TensorSource>{some, TensorSource{tensor_source::Some{}},
                                TensorSource{tensor_source::None{}},
                                TensorSource{tensor_source::Unknown{}}},
      "[Some { tensor_uids: {PyTorch { node: \"add\", index: 0 }, PyTorch { node: \"conv\", "
      "index: 2 }, Tflite { subgraph: 1, tensor: 4 }} }, Some { tensor_uids: {} }, None, "
      "Unknown]"));
  rows.push_back(checked_row(
      "TensorUid",
      std::vector<TensorUid>{TensorUid{tensor_uid::PyTorch{"x.y", 1}},
                             TensorUid{tensor_uid::Onnx{""}}, TensorUid{tensor_uid::Tflite{0, 7}}},
      "[PyTorch { node: \"x.y\", index: 1 }, Onnx { name: \"\" }, Tflite { subgraph: 0, "
      "tensor: 7 }]"));
  return rows;
}

}  // namespace npu::ir::catalogue_testing
