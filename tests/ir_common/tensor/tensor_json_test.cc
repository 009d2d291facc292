// JSON forms of tensors, their sources and the tensor map: written text, reading back, reader
// errors.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/tensor/map.h"
#include "tests/ir_common/tensor/test_support.h"
#include "tests/support/read_error.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::read_error;
using testing::quantized;

// Expected debug text when a single field fails. Doubled braces are literal ones for fmt; the
// single pairs take the field name and the error, which is inserted as it stands and so must bring
// its own quotes.
std::string field_error(std::string_view field, std::string_view error) {
  return fmt::format("NamedFieldErrors(ErrorList {{ inner: [NamedFieldError {{ field: \"{}\", error: {} }}] }})",
                     field, error);
}

// Parses the text and converts it to T, recording the input when a step fails. The fatal ASSERT
// macros cannot be used in a function that returns a value, so these checks do not stop it and
// callers must pass text that is meant to be readable.
template <class T>
T read_text(std::string_view text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto read = base::from_value<T>(*value);
  EXPECT_TRUE(read.has_value()) << text << ": " << (read.is_error() ? read.error().debug_string() : "");
  return std::move(read).value();
}

// One shape of each of the twelve kinds, from their JSON forms.
std::vector<TensorShape> every_shape_kind() {
  // Used twice, as a buffer shape and as the inner part of the split shape.
  constexpr std::string_view kBufferShape =
      R"({"cluster_shape":{"inner":[{"tag":"None","size":1}]},"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},"tail_shape":{"inner":[{"tag":"Broadcast","size":4}]},"tail_shape_alignment":32})";
  // Shared by the projection and the buffer strided shape, which have the same fields. The
  // negative stride and base make sure that signs survive.
  constexpr std::string_view kStridedParts =
      R"({"cluster_shape":{"axes":[{"tag":{"Label":{"inner":{"inner":"N"}}},"size":2,"stride":-1}],"base":-3},"partitioning_shape":{"axes":[],"base":0},"in_slice_shape":{"axes":[],"base":0},"tail_shape":{"axes":[],"base":0},"tail_shape_alignment":8})";
  // Entries passed through fmt::format double their literal braces, while the plain raw strings do
  // not. Moving text from one form to the other needs that change.
  const std::vector<std::string> texts = {
      R"({"LabeledShape":{"inner":{"axis_size_map":{"inner":{"Width":4,"Channel":3}},"filter_hw_broadcasted":false,"filter_diag_broadcasted":true}}})",
      R"({"UnlabeledShape":{"inner":{"sizes":[2,3]}}})",
      R"({"DynamicShape":{"inner":{"Determined":{"sizes":[5]}}}})",
      fmt::format(R"({{"ProjectionShape":{{"inner":{}}}}})", kStridedParts),
      fmt::format(R"({{"BufferShape":{{"inner":{}}}}})", kBufferShape),
      R"({"TaggedShape":{"inner":{"inner":[{"tag":{"LabelStride":{"label":{"inner":"C"},"stride":2}},"size":3}]}}})",
      R"({"StridedShape":{"inner":{"axes":[{"tag":"Dummy","size":3,"stride":-2}],"offset":7}}})",
      R"({"DynamicStridedShape":{"inner":{"axes":[{"tag":"None","size":{"Var":"s0"},"stride":{"Const":4}}],"offset":1}}})",
      R"("WrappedScalarShape")",
      fmt::format(R"({{"BufferStridedShape":{{"inner":{}}}}})", kStridedParts),
      R"({"MultiShape":{"inner":{"shape":[["Cluster",[{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"N"},"stride":1}},"offset":0,"size":2},"aliases":[]}}]]],"packing":{"map":[]},"tail_alignment":8,"calculation_buffer_config":"NoConfig"}}})",
      fmt::format(R"({{"SplitShape":{{"inner":{{"split":{{"inner":[{{"tag":"None","size":2}}]}},"inner":{}}}}}}})", kBufferShape),
  };
  std::vector<TensorShape> shapes;
  for (const std::string& text : texts) shapes.push_back(read_text<TensorShape>(text));
  return shapes;
}

// Every element type: the plain kinds, and each quantised kind per tensor and per axis.
std::vector<ElementType> every_element_type() {
  std::vector<ElementType> types;
  // Walks the kinds by number, which relies on the enumerators running from 0 to kNumElementKinds
  // - 1 without gaps.
  for (std::size_t k = 0; k < kNumElementKinds; ++k) {
    auto kind = static_cast<ElementKind>(k);
    if (!is_quantized_kind(kind)) {
      types.emplace_back(kind);
      continue;
    }
    types.push_back(quantized(kind, {QuantizationParameter{-1.5, 2.25}}));
    // Two parameters along axis 1. The bound 0.1 has no exact binary form, so it comes back equal
    // only if enough digits are written.
    types.push_back(quantized(kind, {QuantizationParameter{-1.0, 1.0}, QuantizationParameter{0.0, 0.1}}, {1}));
  }
  return types;
}

TensorUid pytorch_uid(std::string node, std::uint64_t index) { return TensorUid{tensor_uid::PyTorch{std::move(node), index}}; }

TEST(TensorJsonForm, FieldsInOrderWithEmptyBuffersAndSources) {
  TensorLike t = TensorLike::from_sizes({2}, ElementType(ElementKind::Float32));
  // The whole text is compared, so the order of the fields is part of the expected form, and an
  // empty buffer is written as an empty list rather than left out.
  EXPECT_EQ(base::to_json_string(t),
            R"({"shape":{"UnlabeledShape":{"inner":{"sizes":[2]}}},"element_type":"Float32","buffer":[],"name":"","source":"Unknown","buffer_type":"Sram"})");
  TensorLike back = read_text<TensorLike>(base::to_json_string(t));
  EXPECT_EQ(back.buffer.size(), 0u);
  EXPECT_EQ(back.buffer_type, MemoryKind::Sram);

  // A source with an empty set of ids stays an object with an empty list and is not shortened to
  // None, which is a plain string.
  EXPECT_EQ(base::to_json_string(TensorSource{tensor_source::Some{}}), R"({"Some":{"tensor_uids":[]}})");
  EXPECT_EQ(base::to_json_string(TensorSource{tensor_source::None{}}), R"("None")");
}

TEST(TensorJsonForm, EqualSourcesWriteTheSameText) {
  // Variant order Onnx, Tflite, PyTorch; numbers compare as numbers (10 after 9).
  const std::vector<TensorUid> sorted = {
      TensorUid{tensor_uid::Onnx{"a"}},       TensorUid{tensor_uid::Onnx{"b"}},
      TensorUid{tensor_uid::Tflite{0, 9}},    TensorUid{tensor_uid::Tflite{0, 10}},
      TensorUid{tensor_uid::Tflite{1, 0}},    pytorch_uid("n", 2),
      pytorch_uid("n", 10),                   pytorch_uid("o", 0),
  };
  // The same ids go in from both ends, so any dependence on insertion order would make one of the
  // two texts differ.
  tensor_source::Some forward, backward;
  for (const TensorUid& uid : sorted) forward.tensor_uids.insert(uid);
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) backward.tensor_uids.insert(*it);
  std::string expected = R"({"Some":{"tensor_uids":[)";
  // The expected list is put together from the text of the single ids, with a comma before all but
  // the first, so this test checks their order and not their own form.
  for (std::size_t i = 0; i < sorted.size(); ++i) expected += (i ? "," : "") + base::to_json_string(sorted[i]);
  expected += "]}}";
  EXPECT_EQ(base::to_json_string(TensorSource{forward}), expected);
  EXPECT_EQ(base::to_json_string(TensorSource{backward}), expected);
}

TEST(TensorJsonReader, CollectsEveryFailingFieldInFieldOrder) {
  // Two fields are wrong, a number as shape and a missing name, and both must appear, shape first.
  // Reading therefore goes on after the first failure, and the valid fields between them add
  // nothing to the list.
  EXPECT_EQ(read_error<TensorLike>(
                R"({"shape":7,"element_type":"Float32","buffer":[],"source":"None","buffer_type":"Dram"})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "shape", error: InvalidValue("enum variant") }, NamedFieldError { field: "name", error: MissingField }] }))");
  // A value that is no object fails as a whole, without a list of fields.
  EXPECT_EQ(read_error<TensorLike>("[]"), R"(InvalidValue("object"))");
  EXPECT_EQ(read_error<TensorLike>(
                R"({"shape":"WrappedScalarShape","element_type":"Float32","buffer":[],"name":3,"source":"None","buffer_type":"Dram"})"),
            field_error("name", R"(InvalidValue("string"))"));
}

TEST(TensorMapJsonReader, ReportsFailuresUnderInner) {
  // A valid tensor, so that the cases using it can fail on nothing but their key.
  constexpr std::string_view kTensor =
      R"({"shape":"WrappedScalarShape","element_type":"Bool","buffer":[1],"name":"t","source":"None","buffer_type":"Dram"})";
  struct Case {
    std::string text;
    std::string error;
  };
  // The marker <read> stands for text that was read without error. An unknown extra field is
  // ignored, a missing inner field is reported, and null or a list is not taken as an empty map.
  // The keys -1 and 1.0 are refused because a key must be a whole index that is not negative.
  const Case cases[] = {
      {R"({"inner":{}})", "<read>"},
      {R"({"inner":{},"other":1})", "<read>"},
      {"{}", field_error("inner", "MissingField")},
      {"[]", R"(InvalidValue("object"))"},
      {R"({"inner":null})", field_error("inner", R"(InvalidValue("map"))")},
      {R"({"inner":[]})", field_error("inner", R"(InvalidValue("map"))")},
      {fmt::format(R"({{"inner":{{"-1":{}}}}})", kTensor), field_error("inner", R"(InvalidValue("key"))")},
      {fmt::format(R"({{"inner":{{"1.0":{}}}}})", kTensor), field_error("inner", R"(InvalidValue("key"))")},
      {R"({"inner":{"0":{}}})", "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"inner\", error: NamedFieldErrors"},
  };
  for (const Case& c : cases) {
    // Compares just the beginning, as long as the expected text, because the last case gives only
    // the start of a long nested error. Text after that point goes unnoticed in the other cases
    // too.
    EXPECT_EQ(read_error<TensorLikeMap>(c.text).substr(0, c.error.size()), c.error) << c.text;
  }
}

TEST(TensorMapJsonReader, KeysAreIndicesAndTheLaterDuplicateWins) {
  // The name is what tells the tensors apart once their keys have been turned into numbers.
  auto tensor_named = [](const char* name) {
    return fmt::format(
        R"({{"shape":"WrappedScalarShape","element_type":"Bool","buffer":[],"name":"{}","source":"None","buffer_type":"Dram"}})",
        name);
  };
  // Keys are parsed as numbers, so leading zeros and a sign are accepted: 007 is 7, -0 is 0 and +9
  // is 9. The keys 007 and 7 then name the same index, which leaves three tensors from four
  // entries.
  TensorLikeMap map = read_text<TensorLikeMap>(fmt::format(R"({{"inner":{{"007":{},"-0":{},"7":{},"+9":{}}}}})",
                                                           tensor_named("a"), tensor_named("zero"),
                                                           tensor_named("b"), tensor_named("nine")));
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.get(TensorIndex{0}).name, "zero");
  // Both a and b were given for index 7, and b comes later in the text.
  EXPECT_EQ(map.get(TensorIndex{7}).name, "b");
  EXPECT_EQ(map.get(TensorIndex{9}).name, "nine");
  // Written back in ascending order with plain keys.
  std::string text = base::to_json_string(map);
  // The quotes are part of the search, so a key still written as 007 would not be found as 7.
  EXPECT_LT(text.find(R"("0":)"), text.find(R"("7":)"));
  EXPECT_LT(text.find(R"("7":)"), text.find(R"("9":)"));
  EXPECT_EQ(base::to_json_string(TensorLikeMap()), R"({"inner":{}})");
}

TEST(TensorMapJsonForm, EveryShapeKindAndElementTypeRoundTrips) {
  const std::vector<TensorShape> shapes = every_shape_kind();
  std::set<std::string_view> kinds;
  // Counting distinct kind names proves that no kind stands in the list twice in place of another.
  for (const TensorShape& shape : shapes) kinds.insert(shape.kind_name());
  ASSERT_EQ(kinds.size(), 12u);

  TensorLikeMap map;
  // Starting at 3 with steps of 7 gives the indices 3, 10, 17 and so on up to 185, which also fits
  // the single byte stored in the buffer.
  std::uint64_t index = 3;
  for (const ElementType& type : every_element_type()) {
    // The step 7 shares no factor with the 12 shapes, so twelve tensors in a row go through all of
    // them. Shape, type and the three bytes need not fit together, since this test is about the
    // text form alone.
    TensorLike t = testing::make_tensor(type, shapes[index % shapes.size()],
                                        Buffer::from_vec(std::vector<std::uint8_t>{static_cast<std::uint8_t>(index), 0, 255}));
    // The slash and the quotes in the name test that strings are escaped when written and restored
    // when read.
    t.name = fmt::format("t/{}\"q\"", index);
    t.buffer_type = index % 2 ? MemoryKind::Dram : MemoryKind::Sram;
    // The step 7 leaves remainder 1 when divided by 3, so the tensors take turns: a set of ids, an
    // unknown source, and whatever make_tensor sets by default.
    if (index % 3 == 0) t.source = TensorSource{tensor_source::Some{{pytorch_uid("n", index), TensorUid{tensor_uid::Onnx{"x"}}}}};
    if (index % 3 == 1) t.source = TensorSource{tensor_source::Unknown{}};
    map.inner.map.emplace(TensorIndex{index}, std::move(t));
    index += 7;  // keys of several digits, so text order and number order differ
  }
  // Plain kinds count once and quantised kinds twice, so adding an element kind changes this
  // number by 1 or 2.
  ASSERT_EQ(map.size(), 27u);

  const std::string text = base::to_json_string(map);
  TensorLikeMap back = read_text<TensorLikeMap>(text);
  // Checked before the loop, because the loop goes over the original map and would not notice
  // extra tensors in the one read back.
  ASSERT_EQ(back.size(), map.size());
  for (const auto& [i, t] : map.inner.map) {
    const TensorLike& b = back.get(i);
    EXPECT_EQ(b.shape, t.shape) << i.value;
    EXPECT_EQ(b.element_type, t.element_type) << i.value;
    // Buffers are compared by their bytes, so sharing storage or not makes no difference.
    EXPECT_EQ(testing::bytes_of(b.buffer), testing::bytes_of(t.buffer)) << i.value;
    EXPECT_EQ(b.name, t.name) << i.value;
    EXPECT_EQ(b.source, t.source) << i.value;
    EXPECT_EQ(b.buffer_type, t.buffer_type) << i.value;
  }
  // Writing the result again must give the same text. This also catches differences that the field
  // comparisons miss, such as another order of the keys.
  EXPECT_EQ(base::to_json_string(back), text);
}

}  // namespace
}  // namespace npu::ir_common
