// JSON forms of shapes, tags, axes and multi-shapes: written text, reading back, reader errors.

#include <gtest/gtest.h>

#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/access_info.h"
#include "ir_common/float32.h"
#include "ir_common/sparse_axis_map.h"
#include "ir_common/tensor_shape.h"
#include "ir_common/tensor_uid.h"
#include "tests/support/json_tree.h"

namespace npu::ir_common {
namespace {

using base::FromValueError;
using base::JsonValue;
using base::to_json_string;

TagSize ts(const char* label, std::uint64_t size) { return {AxisTag::labelled(label), size}; }
TagSizeStride tss(const char* label, std::uint64_t size, std::int64_t stride) {
  return {AxisTag::labelled(label), size, stride};
}

// The reader's error for a text, in its debug form; "ok" when the text reads.
template <class T>
std::string read_error(std::string_view text) {
  // The "parse: " prefix tells text that the JSON parser refused from a parsed value that the
  // reader refused, so an expected reader error cannot be met by a malformed literal.
  auto value = base::parse_json_text(text);
  if (value.is_error()) return "parse: " + value.error().message();
  auto result = base::from_value<T>(*value);
  return result.is_error() ? result.error().debug_string() : "ok";
}

// Takes text that is expected to read. The type has to be named at the call, since it cannot be
// deduced from the text.
template <class T>
T read(std::string_view text) {
  auto value = base::parse_json_text(text);
  EXPECT_TRUE(value.has_value()) << text;
  auto result = base::from_value<T>(*value);
  // The streamed message is evaluated when the check fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(result.has_value()) << text << ": " << result.error().debug_string();
  return std::move(result).value();
}

// Writes the value, checks the text when given, reads it back and compares.
template <class T>
void round_trip(const T& value, std::string_view expected_text = {}) {
  std::string text = to_json_string(value);
  // An empty expected text means that none was given, and just the trip itself is checked.
  if (!expected_text.empty()) {
    EXPECT_EQ(text, expected_text);
  }
  EXPECT_EQ(read<T>(text), value) << text;
  // Writing the value again catches losses that equality cannot see: two multi-shapes compare
  // equal even if their tail_alignment or calculation_buffer_config differ, but their JSON texts
  // do not.
  EXPECT_EQ(to_json_string(read<T>(text)), text);
}

// Builds the debug text for one failed field. Nested calls spell a path from the outside in:
// named("inner", named("offset", "OutOfBounds")) is a bad offset inside inner. Where a record
// reports two bad fields at once, the tests write the list out in full.
std::string named(std::string_view field, std::string_view error) {
  return fmt::format(
      "NamedFieldErrors(ErrorList {{ inner: [NamedFieldError {{ field: \"{}\", error: {} }}] }})",
      field, error);
}

MultiShapeAxis orig(const char* label, std::uint64_t size, std::vector<AxisAlias> aliases = {}) {
  return MultiShapeAxis::plain({axis_kind::Orig{}}, AxisTag::label_stride(label, 1), 0, size,
                               std::move(aliases));
}

// Has to stay in step with kWorkedExampleJson and with the text expected in WorkedExamples; a
// change to one axis here changes both.
MultiShape worked_example() {
  MultiShape shape;
  shape.shape.insert({AxisClass::Cluster, {orig("N", 2, {AxisAlias::outer("n")})}});
  shape.shape.insert(
      {AxisClass::InSlice,
       {MultiShapeAxis::pack(PaddedAxes{0, {orig("C", 4), orig("W", 8)}, 2}),
        MultiShapeAxis::unslide({UnSlideWindow{orig("H", 4), 2}, UnSlideWindow{orig("K", 3), 1}})}});
  shape.tail_alignment = 8;
  shape.calculation_buffer_config = CalculationBufferConfig::TileAsStrideZero;
  return shape;
}

// Classes are written as [name, axes] pairs in an array, which keeps their order. An empty packing
// register and empty alias lists are still written out.
constexpr std::string_view kWorkedExampleJson =
    R"({"shape":[["Cluster",[{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"N"},"stride":1}},"offset":0,"size":2},"aliases":[{"Outer":{"inner":"n"}}]}}]],["InSlice",[{"Pack":{"sub_shape":{"lpad":0,"axes":[{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"C"},"stride":1}},"offset":0,"size":4},"aliases":[]}},{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"W"},"stride":1}},"offset":0,"size":8},"aliases":[]}}],"rpad":2},"aliases":[]}},{"UnSlide":{"windows":[{"axis":{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"H"},"stride":1}},"offset":0,"size":4},"aliases":[]}},"stride":2},{"axis":{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"K"},"stride":1}},"offset":0,"size":3},"aliases":[]}},"stride":1}],"aliases":[]}}]]],"packing":{"map":[]},"tail_alignment":8,"calculation_buffer_config":"TileAsStrideZero"})";

TEST(ShapeJsonTest, WorkedExamples) {
  // The cluster part is left empty on purpose: the writer emits it as {"inner":[]} rather than
  // dropping the key, although the reader would accept its absence.
  BufferShape buffer{{}, {{ts("H", 4)}}, {{ts("W", 8)}}, {{ts("C", 32)}}, 32};
  round_trip(
      TensorShape(buffer),
      R"({"BufferShape":{"inner":{"cluster_shape":{"inner":[]},"partitioning_shape":{"inner":[{"tag":{"Label":{"inner":{"inner":"H"}}},"size":4}]},"in_slice_shape":{"inner":[{"tag":{"Label":{"inner":{"inner":"W"}}},"size":8}]},"tail_shape":{"inner":[{"tag":{"Label":{"inner":{"inner":"C"}}},"size":32}]},"tail_shape_alignment":32}}})");
  round_trip(
      TensorShape(StridedShape{{tss("H", 4, 8), tss("W", 8, 1)}, 0}),
      R"({"StridedShape":{"inner":{"axes":[{"tag":{"Label":{"inner":{"inner":"H"}}},"size":4,"stride":8},{"tag":{"Label":{"inner":{"inner":"W"}}},"size":8,"stride":1}],"offset":0}}})");

  MultiShape example = worked_example();
  // Compared directly rather than through round_trip, because the shape that was read back is also
  // printed below.
  EXPECT_EQ(to_json_string(example), kWorkedExampleJson);
  MultiShape back = read<MultiShape>(kWorkedExampleJson);
  EXPECT_EQ(back, example);
  // Equality passes over the alignment and the buffer config, so the "(8)" and "calc_buffer" parts
  // of this text are what prove that both were read.
  EXPECT_EQ(to_string(back),
            "[Cluster: [<n>N_1=2] | InSlice: [[[C_1=4, W_1=8]+2]=34, $[(H_1=4:2)+(K_1=3:1)]=9]] "
            "(8), calc_buffer: TileAsStrideZero");
  // As a TensorShape the same JSON gains two levels, the name of the kind and "inner"; the
  // multi-shape's own text is unchanged.
  round_trip(TensorShape(example), "{\"MultiShape\":{\"inner\":" + std::string(kWorkedExampleJson) + "}}");
}

TEST(ShapeJsonTest, EveryKindRoundTrips) {
  // Covers what the worked example lacks: a broadcast tag, an empty in-slice part and a tail
  // alignment of 0.
  BufferShape buffer{{{ts("N", 2)}}, {{{AxisTag::broadcast(), 4}}}, {}, {{ts("C", 32)}}, 0};
  MultiShape multi = worked_example();
  // Adds a filled packing register, then a non-target tile with an offset and an inner alias, and
  // a pack alias, so that these forms of axis also make the trip inside a whole shape.
  multi.packing.map.insert({AxisTag::label_stride("P", 1),
                            MultiShapeAxis::pack(PaddedAxes{1, {orig("C", 4)}, 0})});
  multi.shape.insert({AxisClass::Access,
                      {MultiShapeAxis::plain({axis_kind::Tile{true}}, AxisTag::dummy(), 3, 5,
                                             {AxisAlias::inner("x")}),
                       MultiShapeAxis::plain({axis_kind::PackAlias{4}},
                                             AxisTag::label_stride("P", 4), 0, 2)}});
  // The order matters: the DynamicStridedShape is fetched further down as shapes[8], so a new
  // entry belongs after it or the index has to move too.
  std::vector<TensorShape> shapes{
      LabeledShape{{{Axis::Width, 8}, {Axis::Height, 4}}, false, true},
      UnlabeledShape{{1, 3, 224}},
      DynamicShape{dynamic_shape::Undetermined{3}},
      DynamicShape{dynamic_shape::Determined{{1, 3}}},
      ProjectionShape{{{tss("N", 2, 512)}, 0}, {}, {{tss("W", 8, -32)}, -7}, {}, 16},
      buffer,
      TaggedShape{},
      StridedShape{{{AxisTag::sparse_label_stride(SparseAxis{{"s"}, 30, 4}, "C", 2), 3, -1}}, 9},
      DynamicStridedShape{{{AxisTag::none(),
                            SymExpr::raw_binop(SymOp::Add, SymExpr::constant(1), SymExpr::var("n")),
                            SymExpr::constant(-4)}},
                          2},
      TensorShape::wrapped_scalar(),
      BufferStridedShape{{{tss("N", 2, 512)}, 0}, {}, {{tss("W", 8, 32)}, 3}, {}, 16},
      multi,
      SplitShape{{{ts("G", 2)}}, buffer},
  };
  // No expected text is passed, so this checks that reading undoes writing; the exact texts of a
  // few kinds follow.
  for (const TensorShape& shape : shapes) round_trip(shape);
  // A kind without content is written as a bare string, not as an object with a single key.
  EXPECT_EQ(to_json_string(TensorShape::wrapped_scalar()), "\"WrappedScalarShape\"");
  EXPECT_EQ(to_json_string(TensorShape(DynamicShape{dynamic_shape::Undetermined{3}})),
            R"({"DynamicShape":{"inner":{"Undetermined":{"ndim":3}}}})");
  EXPECT_EQ(to_json_string(TensorShape(TaggedShape{})), R"({"TaggedShape":{"inner":{"inner":[]}}})");
  // Unwraps entry 8 to write the shape without its kind and "inner" levels. Symbolic sizes are
  // written as a tree, so 1 + n becomes a BinOp with a Const and a Var argument, and even a plain
  // -4 is wrapped in Const.
  EXPECT_EQ(to_json_string(DynamicStridedShape{std::get<shape_kind::Kind<DynamicStridedShape>>(
                                                    shapes[8].value)
                                                    .inner}),
            R"({"axes":[{"tag":"None","size":{"BinOp":{"op":"Add","args":[{"Const":1},{"Var":"n"}]}},"stride":{"Const":-4}}],"offset":2})");
  EXPECT_EQ(to_json_string(LabeledShape{{{Axis::Width, 8}}, true, false}),
            R"({"axis_size_map":{"inner":{"Width":8}},"filter_hw_broadcasted":true,"filter_diag_broadcasted":false})");
  EXPECT_EQ(to_json_string(ProjectionShape{}.cluster_shape), R"({"axes":[],"base":0})");
}

TEST(ShapeJsonTest, TensorShapeReaderRules) {
  using TS = TensorShape;
  EXPECT_EQ(read<TS>(R"("WrappedScalarShape")"), TS::wrapped_scalar());
  // The object form is accepted as well for a kind without content.
  EXPECT_EQ(read<TS>(R"({"WrappedScalarShape":null})"), TS::wrapped_scalar());
  // A known kind given as a bare string lacks its content, while an unknown name is reported as
  // such; the two errors keep a misspelt kind apart from an incomplete one.
  EXPECT_EQ(read_error<TS>(R"("BufferShape")"), "MissingEnumVariantContent");
  EXPECT_EQ(read_error<TS>(R"("OriginalShape")"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<TS>("5"), "InvalidValue(\"enum variant\")");
  // An object without a known key gives the same error as an unknown name, not a missing field.
  EXPECT_EQ(read_error<TS>("{}"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<TS>(R"({"TaggedShape":[]})"), "InvalidValue(\"object\")");
  EXPECT_EQ(read_error<TS>(R"({"TaggedShape":{}})"), named("inner", "MissingField"));
  // The first kind in discriminant order decides, whatever the order of the keys.
  TS labeled = read<TS>(
      R"({"UnlabeledShape":{"inner":{"sizes":[1]}},"LabeledShape":{"inner":{"axis_size_map":{"inner":{}},"filter_hw_broadcasted":false,"filter_diag_broadcasted":false}}})");
  EXPECT_NE(labeled.get_if<LabeledShape>(), nullptr);
  // The offset is unsigned in this record, so -1 is out of bounds; strides, by contrast, may be
  // negative.
  EXPECT_EQ(read_error<TS>(R"({"StridedShape":{"inner":{"axes":[],"offset":-1}}})"),
            named("inner", named("offset", "OutOfBounds")));
}

TEST(ShapeJsonTest, RecordReaderRules) {
  // Absent cluster parts read as empty parts, except for BufferStridedShape.
  EXPECT_EQ(read<BufferShape>(
                R"({"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},"tail_shape":{"inner":[]},"tail_shape_alignment":4})"),
            (BufferShape{{}, {}, {}, {}, 4}));
  EXPECT_EQ(read<ProjectionShape>(
                R"({"partitioning_shape":{"axes":[],"base":1},"in_slice_shape":{"axes":[],"base":0},"tail_shape":{"axes":[],"base":0},"tail_shape_alignment":4})"),
            (ProjectionShape{{}, {{}, 1}, {}, {}, 4}));
  // An explicit null is not the same as an absent key: the default for the cluster part applies
  // when the key is missing, and null is refused as a wrong type.
  EXPECT_EQ(read_error<BufferShape>(
                R"({"cluster_shape":null,"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},"tail_shape":{"inner":[]},"tail_shape_alignment":4})"),
            named("cluster_shape", "InvalidValue(\"object\")"));
  EXPECT_EQ(read_error<BufferStridedShape>(
                R"({"partitioning_shape":{"axes":[],"base":1},"in_slice_shape":{"axes":[],"base":0},"tail_shape":{"axes":[],"base":0},"tail_shape_alignment":4})"),
            named("cluster_shape", "MissingField"));
  // The buffer shape inside a split shape follows the same rule, so its missing cluster part is
  // accepted there too.
  EXPECT_EQ(read_error<SplitShape>(
                R"({"split":{"inner":[]},"inner":{"partitioning_shape":{"inner":[]},"in_slice_shape":{"inner":[]},"tail_shape":{"inner":[]},"tail_shape_alignment":4}})"),
            "ok");

  // A record does not stop at its first bad field. The missing tag and the negative size are
  // reported together, so the error is a list.
  EXPECT_EQ(read_error<TagSize>(R"({"size":-1})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"tag\", error: "
            "MissingField }, NamedFieldError { field: \"size\", error: OutOfBounds }] })");
  // A number written with a decimal point is not converted to an integer, even when its fraction
  // is zero.
  EXPECT_EQ(read_error<TagSize>(R"({"tag":"None","size":4.0})"),
            named("size", "UnsupportedConversion"));
  // This is 2^63, one more than the largest signed 64-bit value.
  EXPECT_EQ(read_error<TagSizeStride>(R"({"tag":"None","size":1,"stride":9223372036854775808})"),
            named("stride", "OutOfBounds"));
  // Unknown keys such as "extra" are ignored.
  EXPECT_EQ(read<TagSizeStride>(R"({"tag":"None","size":1,"stride":-3,"extra":true})").stride, -3);
  // A list reports its first bad element only, without its position.
  EXPECT_EQ(read_error<UnlabeledShape>(R"({"sizes":[1,-1,"x"]})"), named("sizes", "OutOfBounds"));
  // A fixed-size array needs at least its two elements: one is refused here, while three are
  // accepted below and the third is dropped.
  EXPECT_EQ(read_error<DmaBundleAxis>(R"({"tag":"Dummy","size":1,"strides":[1]})"),
            named("strides", "InvalidValue(\"an array of length 2\")"));
  EXPECT_EQ(read<DmaBundle>(R"({"bases":[1,2,3],"axes":[]})").bases,
            (std::array<std::int64_t, 2>{1, 2}));
  round_trip(DmaBundle{{1, -2}, {{AxisTag::dummy(), 4, {8, -1}}}},
             R"({"bases":[1,-2],"axes":[{"tag":"Dummy","size":4,"strides":[8,-1]}]})");

  EXPECT_EQ(read_error<DynamicShape>(R"("Determined")"), "MissingEnumVariantContent");
  EXPECT_EQ(read_error<DynamicShape>(R"({"Determined":{"sizes":{}}})"),
            named("sizes", "InvalidValue(\"array\")"));
  EXPECT_EQ(read<MemoryKind>(R"("VAcc")"), MemoryKind::VAcc);
  // The values behind the keys are ignored, even the 7, and the order of the keys does not decide:
  // Dram wins although Sram is written first.
  EXPECT_EQ(read<MemoryKind>(R"({"Sram":7,"Dram":null})"), MemoryKind::Dram);
  // Variant names are case-sensitive.
  EXPECT_EQ(read_error<MemoryKind>(R"("dram")"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<MemoryKind>("[]"), "InvalidValue(\"enum variant\")");
  EXPECT_EQ(to_json_string(MemoryKind::VAcc), "\"VAcc\"");
}

TEST(ShapeJsonTest, AxisTagsAndAxes) {
  round_trip(AxisTag::labelled("W"), R"({"Label":{"inner":{"inner":"W"}}})");
  round_trip(AxisTag::label_stride("C", 4), R"({"LabelStride":{"label":{"inner":"C"},"stride":4}})");
  round_trip(AxisTag::sparse_label_stride(SparseAxis{{"s"}, 30, 4}, "C", 2),
             R"({"SparseLabelStride":{"inner":{"sparse_axis":{"symbol":{"inner":"s"},"valid_length":30,"stride":4},"label":{"inner":"C"},"stride":2}}})");
  round_trip(AxisTag::none(), R"("None")");
  round_trip(AxisTag::broadcast(), R"("Broadcast")");
  round_trip(AxisTag::dummy(), R"("Dummy")");
  EXPECT_EQ(read_error<AxisTag>(R"("Label")"), "MissingEnumVariantContent");
  EXPECT_EQ(read_error<AxisTag>(R"("Other")"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<AxisTag>("{}"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<AxisTag>("3"), "InvalidValue(\"enum variant\")");
  // Label is chosen although Dummy stands first in the text, so the order of the keys has no say
  // here either.
  EXPECT_EQ(read<AxisTag>(R"({"Dummy":null,"Label":{"inner":{"inner":"C"}}})"),
            AxisTag::labelled("C"));
  // A tag without content ignores whatever its key holds.
  EXPECT_EQ(read<AxisTag>(R"({"None":[1,2]})"), AxisTag::none());
  // The fields of a tag variant are collected like those of a record: a missing label and a
  // negative stride arrive in one list, with no level for the variant's own name.
  EXPECT_EQ(read_error<AxisTag>(R"({"LabelStride":{"stride":-1}})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"label\", error: "
            "MissingField }, NamedFieldError { field: \"stride\", error: OutOfBounds }] })");
  // Two levels of "inner" are expected, the variant's field and then the label's own wrapper, and
  // the error names both.
  EXPECT_EQ(read_error<AxisTag>(R"({"Label":{"inner":{"inner":3}}})"),
            named("inner", named("inner", "InvalidValue(\"string\")")));
  EXPECT_EQ(read_error<SparseAxis>(R"({"symbol":{"inner":"s"},"valid_length":-1})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"valid_length\", "
            "error: OutOfBounds }, NamedFieldError { field: \"stride\", error: MissingField }] })");

  EXPECT_EQ(read<Axis>(R"("Group")"), Axis::Group);
  EXPECT_EQ(read_error<Axis>(R"("G")"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<Axis>("4"), "InvalidValue(\"enum variant\")");
  // Width is chosen over Height although Height is written first.
  EXPECT_EQ(read<Axis>(R"({"Height":null,"Width":null})"), Axis::Width);
  EXPECT_EQ(to_json_string(Axis::GroupOuter), "\"GroupOuter\"");

  AxisSizeMap map = read<AxisSizeMap>(R"({"inner":{"Width":8,"Height":4}})");
  EXPECT_EQ(map, (AxisSizeMap{{Axis::Width, 8}, {Axis::Height, 4}}));
  EXPECT_EQ(to_json_string(map), R"({"inner":{"Width":8,"Height":4}})");
  // A bad key and a bad value give different errors, but both are reported against the map's field
  // without naming the entry that failed.
  EXPECT_EQ(read_error<AxisSizeMap>(R"({"inner":{"W":8}})"), named("inner", "InvalidValue(\"key\")"));
  EXPECT_EQ(read_error<AxisSizeMap>(R"({"inner":{"Width":-1}})"), named("inner", "OutOfBounds"));
  // An array is refused as "map" for the field itself, but as "object" for the record around it in
  // the last check of this test.
  EXPECT_EQ(read_error<AxisSizeMap>(R"({"inner":[]})"), named("inner", "InvalidValue(\"map\")"));
  EXPECT_EQ(read_error<AxisSizeMap>("{}"), named("inner", "MissingField"));
  EXPECT_EQ(read_error<AxisSizeMap>("[]"), "InvalidValue(\"object\")");
}

TEST(ShapeJsonTest, MultiShapeReaderRules) {
  EXPECT_EQ(to_json_string(MultiShape{}),
            R"({"shape":[],"packing":{"map":[]},"tail_alignment":0,"calculation_buffer_config":"NoConfig"})");
  // The entry has a third element, 7, which is ignored; an entry with just the class name is
  // refused in the next check.
  MultiShape ignored = read<MultiShape>(
      R"({"shape":[["InSlice",[],7]],"packing":{"map":[]},"tail_alignment":0,"calculation_buffer_config":"NoConfig"})");
  EXPECT_EQ(to_string(ignored), "[InSlice: []] (0)");
  EXPECT_EQ(read_error<MultiShape>(
                R"({"shape":[["InSlice"]],"packing":{"map":[]},"tail_alignment":0,"calculation_buffer_config":"NoConfig"})"),
            named("shape", "InvalidValue(\"an array of length 2\")"));
  // A repeated class keeps the axes of the later entry at the place of the first.
  MultiShape repeated = read<MultiShape>(
      R"({"shape":[["InSlice",[]],["Cluster",[]],["InSlice",[{"Axis":{"kind":"Dummy","axis":{"tag":"Dummy","offset":0,"size":2},"aliases":[]}}]]],"packing":{"map":[]},"tail_alignment":0,"calculation_buffer_config":{"NoConfig":1}})");
  // Three entries leave two classes, with InSlice still in front. The config was given as
  // {"NoConfig":1}, whose content is ignored, so no calc_buffer part is printed.
  EXPECT_EQ(to_string(repeated), "[InSlice: [[]Dummy=2] | Cluster: []] (0)");
  // The register must be present even when it is empty; there is no default for an absent key.
  EXPECT_EQ(read_error<MultiShape>(R"({"shape":[],"tail_alignment":0,"calculation_buffer_config":"NoConfig"})"),
            named("packing", "MissingField"));
  EXPECT_EQ(read_error<MultiShape>(
                R"({"shape":[],"packing":{"map":[]},"tail_alignment":-1,"calculation_buffer_config":"Other"})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"tail_alignment\", "
            "error: OutOfBounds }, NamedFieldError { field: \"calculation_buffer_config\", error: "
            "UnknownEnumVariant }] })");
  EXPECT_EQ(read_error<MultiShapeAxis>(R"("Axis")"), "MissingEnumVariantContent");
  EXPECT_EQ(read<AxisKind>(R"("Dummy")"), AxisKind{axis_kind::Dummy{}});
  EXPECT_EQ(read<AxisKind>(R"({"Dummy":null})"), AxisKind{axis_kind::Dummy{}});
  // The flag has to be a JSON boolean: true is read, and the number 1 is refused in the check that
  // follows.
  EXPECT_EQ(read<AxisKind>(R"({"Tile":{"non_target":true}})"), AxisKind{axis_kind::Tile{true}});
  EXPECT_EQ(read_error<AxisKind>(R"({"Tile":{"non_target":1}})"),
            named("non_target", "InvalidValue(\"bool\")"));
  EXPECT_EQ(to_json_string(AxisKind{axis_kind::PackAlias{4}}), R"({"PackAlias":{"packed_stride":4}})");
  EXPECT_EQ(read_error<AxisAlias>(R"({"Inner":{}})"), named("inner", "MissingField"));
  MultiShapeAxis both = read<MultiShapeAxis>(
      R"({"Pack":{"sub_shape":{"lpad":0,"axes":[],"rpad":0},"aliases":[]},"Axis":{"kind":"Orig","axis":{"tag":"None","offset":0,"size":1},"aliases":[]}})");
  // The text holds a complete Pack and a complete Axis, with Pack first, and the reader takes
  // Axis.
  EXPECT_TRUE(std::holds_alternative<multi_shape_axis::Axis>(both.value));
  // A failure deep inside an axis arrives as a chain of field names.
  EXPECT_EQ(read_error<MultiShape>(
                R"({"shape":[["InSlice",[{"Axis":{"kind":"Orig","axis":{"tag":"None","offset":0,"size":-1},"aliases":[]}}]]],"packing":{"map":[]},"tail_alignment":0,"calculation_buffer_config":"NoConfig"})"),
            named("shape", named("axis", named("size", "OutOfBounds"))));

  // Packing register.
  Packing packing;
  packing.map.insert({AxisTag::label_stride("P", 1),
                      MultiShapeAxis::pack(PaddedAxes{0, {orig("C", 4)}, 2})});
  // Register entries are objects with "key" and "value", unlike the classes of a multi-shape,
  // which are two-element arrays.
  round_trip(packing,
             R"({"map":[{"key":{"LabelStride":{"label":{"inner":"P"},"stride":1}},"value":{"Pack":{"sub_shape":{"lpad":0,"axes":[{"Axis":{"kind":"Orig","axis":{"tag":{"LabelStride":{"label":{"inner":"C"},"stride":1}},"offset":0,"size":4},"aliases":[]}}],"rpad":2},"aliases":[]}}}]})");
  // An element that is no object at all is an invalid pair, whereas an object without "value" is a
  // missing field. The latter is reported against "map" without naming "value".
  EXPECT_EQ(read_error<Packing>(R"({"map":[3]})"), named("map", "InvalidValue(\"key value pair\")"));
  EXPECT_EQ(read_error<Packing>(R"({"map":[{"key":"None"}]})"), named("map", "MissingField"));
  EXPECT_EQ(read_error<Packing>(R"({"map":{}})"), named("map", "InvalidValue(\"array\")"));
  EXPECT_EQ(read_error<Packing>("{}"), named("map", "MissingField"));
}

// Builds {"Pack":{"sub_shape":{"lpad":0,"axes":[ ... ],"rpad":0},"aliases":[]}} `depth` deep.
testing::JsonTree nested_packs(std::size_t depth) {
  // The innermost axis has size 1 and the packs around it add no padding, so the result has volume
  // 1 at whatever depth. A depth of 0 returns this axis bare.
  testing::JsonTree axis = testing::JsonTree::parse(
      R"({"Axis":{"kind":"Orig","axis":{"tag":"None","offset":0,"size":1},"aliases":[]}})");
  // Wraps from the inside out. The axis is moved into the new pack and then replaced by that pack,
  // so every turn adds four levels of JSON: two objects for the variant, sub_shape and the axes
  // array.
  for (std::size_t i = 0; i < depth; ++i) {
    testing::JsonTree pack;
    pack["Pack"]["sub_shape"]["lpad"] = 0u;
    pack["Pack"]["sub_shape"]["axes"] = testing::JsonTree::array();
    pack["Pack"]["sub_shape"]["axes"].push_back(std::move(axis));
    pack["Pack"]["sub_shape"]["rpad"] = 0u;
    pack["Pack"]["aliases"] = testing::JsonTree::array();
    axis = std::move(pack);
  }
  return axis;
}

TEST(ShapeJsonTest, RecursiveReadersRefuseDeepNesting) {
  // Parsed past the text parser's usual limit: the readers stop by themselves.
  constexpr std::size_t kDeepText = 10'000;
  auto shallow = base::from_value<MultiShapeAxis>(testing::document_of(nested_packs(20)));
  ASSERT_TRUE(shallow.has_value());
  // With no padding, each of the 20 packs has 0 + 1 + 0 = 1 position.
  EXPECT_EQ(shallow->valid_size(), 1u);
  auto deep = base::from_value<MultiShapeAxis>(testing::document_of(nested_packs(300), kDeepText));
  ASSERT_TRUE(deep.is_error());
  // The reader says "value nested deeper than" and the text parser "nesting deeper than"; the
  // wording shows which of the two refused.
  EXPECT_NE(deep.error().to_string().find("value nested deeper than"), std::string::npos);
  // From text, the parser refuses the nesting before any reader runs.
  auto from_text = base::from_json_text<MultiShapeAxis>(nested_packs(300).dump());
  ASSERT_TRUE(from_text.is_error());
  EXPECT_NE(from_text.error().message().find("nesting deeper than"), std::string::npos);

  // Windows of unslid axes nest the same way.
  testing::JsonTree axis = nested_packs(0);
  for (int i = 0; i < 300; ++i) {
    testing::JsonTree unslide;
    testing::JsonTree window;
    // The previous axis goes into the window before axis is overwritten at the end of the turn;
    // the same number of JSON levels is added as for a pack.
    window["axis"] = std::move(axis);
    window["stride"] = 1u;
    unslide["UnSlide"]["windows"] = testing::JsonTree::array();
    unslide["UnSlide"]["windows"].push_back(std::move(window));
    unslide["UnSlide"]["aliases"] = testing::JsonTree::array();
    axis = std::move(unslide);
  }
  auto deep_windows = base::from_value<MultiShapeAxis>(testing::document_of(axis, kDeepText));
  ASSERT_TRUE(deep_windows.is_error());
  EXPECT_NE(deep_windows.error().to_string().find("value nested deeper than"), std::string::npos);
}

TEST(ShapeJsonTest, SmallSharedRecords) {
  round_trip(TensorUid{tensor_uid::Onnx{"x"}}, R"({"Onnx":{"name":"x"}})");
  round_trip(TensorUid{tensor_uid::Tflite{1, 2}}, R"({"Tflite":{"subgraph":1,"tensor":2}})");
  round_trip(TensorUid{tensor_uid::PyTorch{"conv1", 0}}, R"({"PyTorch":{"node":"conv1","index":0}})");
  EXPECT_EQ(read_error<TensorUid>(R"("Tflite")"), "MissingEnumVariantContent");
  // The PyTorch content is empty and would lack its fields, but Onnx is chosen, so that content
  // causes no error.
  EXPECT_EQ(read<TensorUid>(R"({"Onnx":{"name":"x"},"PyTorch":{}})"),
            TensorUid{tensor_uid::Onnx{"x"}});
  EXPECT_EQ(read_error<TensorUid>(R"({"PyTorch":{"node":3,"index":-1}})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"node\", error: "
            "InvalidValue(\"string\") }, NamedFieldError { field: \"index\", error: OutOfBounds "
            "}] })");

  // The same label is entered twice with different sparse axes. The map is written as an array of
  // pairs, not as an object keyed by label, so both entries survive in order.
  SparseAxisMap map{{{"C", SparseAxis{{"s"}, 30, 4}}, {"C", SparseAxis{{"t"}, 8, 1}}}};
  round_trip(map,
             R"({"inner":[[{"inner":"C"},{"symbol":{"inner":"s"},"valid_length":30,"stride":4}],[{"inner":"C"},{"symbol":{"inner":"t"},"valid_length":8,"stride":1}]]})");
  EXPECT_EQ(read_error<SparseAxisMap>(R"({"inner":[[{"inner":"C"}]]})"),
            named("inner", "InvalidValue(\"an array of length 2\")"));
  // The third element, 5, is ignored, and the pair still counts as one entry.
  EXPECT_EQ(read<SparseAxisMap>(
                R"({"inner":[[{"inner":"C"},{"symbol":{"inner":"s"},"valid_length":1,"stride":1},5]]})")
                .inner.size(),
            1u);

  // Finite values are written as the hexadecimal bits of the IEEE single, which loses no
  // precision; 1.0 has a biased exponent of 127 and an empty fraction, hence 0x3f800000.
  round_trip(Float32{1.0F}, "\"0x3f800000\"");
  round_trip(Float32{-std::numeric_limits<float>::infinity()}, "\"NEG_INFINITY\"");
  // Compares bits, because a NaN is not equal to itself as a float. The name "NaN" reads as the
  // quiet NaN with an empty payload.
  EXPECT_EQ(read<Float32>("\"NaN\"").bits(), 0x7fc00000U);
  EXPECT_EQ(read_error<Float32>("\"0x\""), "Custom(\"invalid string for Float32: 0x\")");
  // A JSON number is refused even where its value is exact; the reader expects the string form.
  EXPECT_EQ(read_error<Float32>("1.0"), "Custom(\"Invalid type for Float32\")");
}

}  // namespace
}  // namespace npu::ir_common
