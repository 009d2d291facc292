/*
 * Checks the printed, debug and JSON forms of a tensor and its parts, then shared buffer storage,
 * the per-tensor quantization check, int4 conversion, allocation and position lookup. The helpers
 * at the top build tensors with a fixed name and source, so an expected string depends on what the
 * case itself sets. Calls that must stop run inside panic_text_of, which hands back the panic's
 * message, or "no panic" when the call returns normally. The into_ conversions consume their
 * tensor, so those tests carry on with the result. Byte lists are in memory order: low byte first,
 * and low nibble first for packed int4.
 */
#include "ir_common/tensor/tensor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

// The name "x" and the None source show up in the expected debug text below, so changing them
// breaks that test. The memory kind keeps its default, and leaving out the buffer gives the "no
// buffer" state.
TensorLike tensor(ElementType element_type, TensorShape shape, Buffer buffer = Buffer()) {
  TensorLike t;
  t.element_type = std::move(element_type);
  t.shape = std::move(shape);
  t.buffer = std::move(buffer);
  t.name = "x";
  t.source = TensorSource{tensor_source::None{}};
  return t;
}

// Repeats the range (-1, 1) `parameters` times. With empty axes the type is per-tensor and one
// parameter is the valid count, so passing 2 builds the malformed type the quantization tests
// need. Non-empty axes make the same two parameters legal.
ElementType per_tensor(ElementKind kind, std::size_t parameters, std::vector<std::uint8_t> axes = {}) {
  QuantizationInfo info;
  for (std::size_t i = 0; i < parameters; ++i) info.quantization_parameters.push_back({-1.0, 1.0});
  info.axes = std::move(axes);
  return ElementType::quantized(kind, std::move(info));
}

// std::byte does not compare with integer literals, so the bytes are cast one by one into a vector
// that can be checked against a plain list.
std::vector<std::uint8_t> bytes_of(const Buffer& buffer) {
  std::vector<std::uint8_t> out;
  for (std::byte b : buffer.as_bytes()) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TensorUid pytorch(std::string node, std::uint64_t index) {
  return TensorUid{tensor_uid::PyTorch{std::move(node), index}};
}

TEST(TensorPrintedForm, SixLines) {
  // 1x3x2x2 is 12 elements of 4 bytes, which gives the 48 bytes. With more than one element the
  // buffer line shows the size and not a value.
  TensorLike t = tensor(ElementType(ElementKind::Float32),
                        LabeledShape{AxisSizeMap{{Axis::Batch, 1}, {Axis::Channel, 3}, {Axis::Height, 2}, {Axis::Width, 2}}},
                        Buffer::allocate(48));
  // The name is split before each slash, and the later pieces go on indented lines of their own
  // that keep the slash.
  t.name = "encoder/layer1/weight";
  t.source = TensorSource{tensor_source::Some{{pytorch("conv", 0)}}};
  EXPECT_EQ(to_string(t),
            "f32\n[1x3x2x2] NxCxHxW\nbuffer 48B\ndram\nname: encoder\n  /layer1\n  /weight\n"
            "source: {(conv, 0)}\n");

  // The same tensor is reused with its other fields changed. An empty name still prints its label
  // and the space after it.
  t.buffer = Buffer();
  t.name = "";
  t.buffer_type = MemoryKind::Sram;
  t.source = TensorSource{tensor_source::Unknown{}};
  EXPECT_EQ(to_string(t), "f32\n[1x3x2x2] NxCxHxW\nno buffer\nsram\nname: \nsource: unknown\n");

  // A trailing slash leaves an empty last piece, which still gets its own line holding just the
  // slash.
  t.name = "a/";
  EXPECT_NE(to_string(t).find("name: a\n  /\nsource"), std::string::npos);
}

TEST(TensorPrintedForm, SingleElementValueByElementType) {
  // Prints a one-element tensor and cuts out the text after "buffer value ", which is 13
  // characters long, up to the end of that line. If the marker is missing the whole text comes
  // back, so a failed comparison shows what was printed instead.
  auto one = [](ElementType type, std::vector<std::uint8_t> bytes) {
    TensorLike t = tensor(std::move(type), TensorShape::wrapped_scalar(), Buffer::from_vec(std::move(bytes)));
    std::string text = to_string(t);
    std::size_t at = text.find("buffer value ");
    return at == std::string::npos ? text : text.substr(at + 13, text.find('\n', at) - at - 13);
  };
  auto f32_bytes = [](float v) {
    std::vector<std::uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
  };
  EXPECT_EQ(one(ElementType(ElementKind::Float32), f32_bytes(1.0f)), "1");
  EXPECT_EQ(one(ElementType(ElementKind::Float32), f32_bytes(0.5f)), "0.5");
  // The sign of negative zero survives printing.
  EXPECT_EQ(one(ElementType(ElementKind::Float32), f32_bytes(-0.0f)), "-0");
  // The float nearest to 1e20 is really 100000002004087734272. The text holds the shortest digits
  // that identify the float, padded with zeros and without an exponent.
  EXPECT_EQ(one(ElementType(ElementKind::Float32), f32_bytes(1e20f)), "100000000000000000000");
  // Low byte first, so these two bytes are 0x3F80, which is 1.0 in bfloat16. The next case is
  // 0x3C00, 1.0 in half precision.
  EXPECT_EQ(one(ElementType(ElementKind::Bfloat16), {0x80, 0x3F}), "1");
  EXPECT_EQ(one(ElementType(ElementKind::Float16), {0x00, 0x3C}), "1");
  EXPECT_EQ(one(ElementType(ElementKind::Float8e4m3), {0x38}), "1");
  // A Bool byte of 2 prints as true, so the reader does not insist on 0 or 1.
  EXPECT_EQ(one(ElementType(ElementKind::Bool), {2}), "true");
  EXPECT_EQ(one(ElementType(ElementKind::Bool), {0}), "false");
  EXPECT_EQ(one(ElementType(ElementKind::RawUint8), {255}), "255");
  EXPECT_EQ(one(ElementType(ElementKind::RawInt8), {255}), "-1");
  // The bytes form 0xFFFE, which is -2 in 16-bit two's complement.
  EXPECT_EQ(one(ElementType(ElementKind::RawInt16), {0xFE, 0xFF}), "-2");
  EXPECT_EQ(one(ElementType(ElementKind::RawInt32), {0xFF, 0xFF, 0xFF, 0xFF}), "-1");
  EXPECT_EQ(one(ElementType(ElementKind::RawInt64), {1, 0, 0, 0, 0, 0, 0, 0}), "1");
  // A packed 4-bit byte shows its first value, sign-extended: 0xFF holds -1 and -1.
  EXPECT_EQ(one(ElementType(ElementKind::RawInt4), {0xFF}), "-1");
  // The low nibble comes first: 0x17 shows 7, and the 1 in the high nibble is not printed.
  EXPECT_EQ(one(ElementType(ElementKind::RawInt4), {0x17}), "7");
  // Int4Decoded keeps one value in a whole byte, so 0xF8 is read as an 8-bit -8.
  EXPECT_EQ(one(per_tensor(ElementKind::Int4Decoded, 1), {0xF8}), "-8");
  // DoubleInt4 treats the byte as one element with two halves and prints both, low nibble first:
  // 0xA is -6 and 0x7 is 7.
  EXPECT_EQ(one(per_tensor(ElementKind::DoubleInt4, 1), {0x7A}), "-6/7");
  // A two-byte type over three bytes: the typed read refuses the size.
  EXPECT_NE(panic_text_of([&] { (void)one(ElementType(ElementKind::RawInt16), {1, 2, 3}); }), "no panic");
}

TEST(TensorSourceForm, RunsOfFourMembers) {
  // Four is the most members that fit on one line, so this set must print without a break.
  TensorSource four{tensor_source::Some{{pytorch("a", 0), pytorch("a", 1), pytorch("a", 2), pytorch("a", 3)}}};
  std::string text = to_string(four);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(std::count(text.begin(), text.end(), ','), 3 + 4);  // 3 separators, 4 inside members

  // Works on a copy, then adds a fifth member, which forces exactly one line break.
  auto five = four;
  std::get<tensor_source::Some>(five.value).tensor_uids.insert(pytorch("a", 4));
  text = to_string(five);
  ASSERT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
  // The comma stays at the end of the first line, and the newline takes the place of the space
  // that normally follows it.
  EXPECT_EQ(text.substr(text.find('\n') - 1, 2), ",\n");
  // An empty Some is not the same as None: it prints as a pair of braces.
  EXPECT_EQ(to_string(TensorSource{tensor_source::Some{}}), "{}");
  EXPECT_EQ(to_string(TensorSource{tensor_source::None{}}), "none");
}

TEST(TensorSourceForm, ListsIdentitiesInTheirOwnOrderHoweverTheSetWasFilled) {
  // The expected order is by variant first (Onnx, Tflite, PyTorch), then by node, then by index as
  // a number, so 2 comes before 10 where text order would put it after.
  const std::vector<TensorUid> sorted = {TensorUid{tensor_uid::Onnx{"b"}}, TensorUid{tensor_uid::Tflite{0, 9}},
                                         pytorch("n", 2), pytorch("n", 10), pytorch("o", 0)};
  tensor_source::Some forward, backward;
  for (const TensorUid& uid : sorted) forward.tensor_uids.insert(uid);
  // Filling the second set in reverse shows that the text depends on the members and not on the
  // order of insertion.
  for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) backward.tensor_uids.insert(*it);
  const char* expected = "{b, (0, 9), (n, 2), (n, 10),\n(o, 0)}";
  EXPECT_EQ(to_string(TensorSource{forward}), expected);
  EXPECT_EQ(to_string(TensorSource{backward}), expected);
}

TEST(TensorSourceForm, ReaderAcceptsTheVariantForms) {
  // The parse result is dereferenced unchecked, so the text passed in must be valid JSON. Only the
  // conversion to TensorSource may fail.
  auto read = [](const char* text) {
    return base::from_value<TensorSource>(*base::parse_json_text(text));
  };
  auto error_of = [&](const char* text) { return read(text).error().debug_string(); };
  EXPECT_EQ(read(R"("None")").value(), TensorSource{tensor_source::None{}});
  EXPECT_EQ(read(R"("Unknown")").value(), TensorSource{tensor_source::Unknown{}});
  // A variant without content may also be written as an object key with null. With both keys
  // present, the result here is None.
  EXPECT_EQ(read(R"({"Unknown": null, "None": null})").value(), TensorSource{tensor_source::None{}});
  EXPECT_EQ(read(R"({"Some": {"tensor_uids": []}})").value(), TensorSource{tensor_source::Some{}});
  // The identities are kept in a set, so the repeated entry collapses into one.
  auto some = read(R"({"Some": {"tensor_uids": [{"PyTorch": {"node": "n", "index": 2}}, {"PyTorch": {"node": "n", "index": 2}}]}})");
  EXPECT_EQ(some.value(), TensorSource{tensor_source::Some{{pytorch("n", 2)}}});

  // Some needs content, so its bare name is a different error from a name that no variant has. A
  // number is neither a name nor an object, and is refused before any variant is looked up.
  EXPECT_EQ(read(R"("Some")").error().kind(), base::FromValueError::Kind::MissingEnumVariantContent);
  EXPECT_EQ(read(R"("Other")").error().kind(), base::FromValueError::Kind::UnknownEnumVariant);
  EXPECT_EQ(read(R"({"Other": 1})").error().kind(), base::FromValueError::Kind::UnknownEnumVariant);
  EXPECT_EQ(read("3").error(), base::FromValueError::invalid_value("enum variant"));
  EXPECT_EQ(read(R"({"Some": 1})").error(), base::FromValueError::invalid_value("object"));
  // The debug text must carry both the field's name and the kind of error, so a reader of the
  // message can tell what is absent.
  EXPECT_NE(error_of(R"({"Some": {}})").find("tensor_uids"), std::string::npos);
  EXPECT_NE(error_of(R"({"Some": {}})").find("MissingField"), std::string::npos);
  EXPECT_NE(error_of(R"({"Some": {"tensor_uids": 5}})").find("\"array\""), std::string::npos);
}

TEST(BufferReader, ByteArrays) {
  auto read = [](const char* text) { return base::from_value<Buffer>(*base::parse_json_text(text)); };
  EXPECT_EQ(read("[]").value().size(), 0u);
  EXPECT_EQ(bytes_of(read("[0, 255]").value()), (std::vector<std::uint8_t>{0, 255}));
  // Three failures are kept apart: an integer outside 0 to 255 is OutOfBounds, a fraction is
  // UnsupportedConversion, and a value that is not a number is an invalid value.
  EXPECT_EQ(read("[256]").error().kind(), base::FromValueError::Kind::OutOfBounds);
  EXPECT_EQ(read("[-1]").error().kind(), base::FromValueError::Kind::OutOfBounds);
  EXPECT_EQ(read("[1.5]").error().kind(), base::FromValueError::Kind::UnsupportedConversion);
  EXPECT_EQ(read("[\"a\"]").error(), base::FromValueError::invalid_value("unsigned integer"));
  EXPECT_EQ(read("{}").error(), base::FromValueError::invalid_value("array"));
  // Four bytes are stored but the size is cut to 3, so the writer must follow the current size and
  // leave out the 9.
  Buffer written = Buffer::from_vec(std::vector<std::uint8_t>{0, 7, 255, 9});
  written.set_size(3);
  EXPECT_EQ(base::to_json_string(written), "[0,7,255]");
  EXPECT_EQ(base::to_json_string(Buffer()), "[]");
}

TEST(TensorDebugForm, EmbedsTheBufferDump) {
  // The buffer's own dump ends with a newline, which is why the expected text breaks just before
  // the comma that follows the buffer field.
  TensorLike t = tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{2}},
                        Buffer::from_vec(std::vector<std::uint8_t>{7, 9}));
  EXPECT_EQ(base::debug_string(t),
            "TensorLike { shape: UnlabeledShape { inner: [2] }, element_type: RawUint8, buffer: [7, 9]\n, "
            "name: \"x\", source: None, buffer_type: Dram }");
  EXPECT_EQ(base::debug_string(TensorIndex{5}), "TensorIndex(5)");
  EXPECT_EQ(base::debug_string(TensorSource{tensor_source::Some{{pytorch("n", 2)}}}),
            "Some { tensor_uids: {PyTorch { node: \"n\", index: 2 }} }");
  // The debug form wraps the index in its type name, while plain formatting gives the bare number.
  EXPECT_EQ(fmt::format("{}", TensorIndex{5}), "5");
}

TEST(TensorCopies, ShareDataUntilOneWrites) {
  TensorLike a = tensor(ElementType(ElementKind::RawUint8), UnlabeledShape{{3}},
                        Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3}));
  // Copying a tensor does not copy its data: both buffers refer to the same storage at this point.
  TensorLike b = a;
  EXPECT_TRUE(b.buffer.shares_storage_with(a.buffer));
  // Writing through b's mutable view has to give b storage of its own, or the zeros would show up
  // in a as well.
  b.buffer.range_view_mut<std::uint8_t>({{3}, {}}, 0)->fill(0);
  EXPECT_EQ(bytes_of(a.buffer), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(bytes_of(b.buffer), (std::vector<std::uint8_t>{0, 0, 0}));
}

TEST(TensorQuantization, PerTensorNeedsOneParameter) {
  TensorLike t = tensor(per_tensor(ElementKind::Int8, 2), UnlabeledShape{{1}});
  // The buffer is assigned to the field directly, which skips the check in set_buffer. That lets
  // the malformed type hold data before set_buffer is asked to replace it.
  t.buffer = Buffer::from_vec(std::vector<std::uint8_t>{7});
  base::Status status = t.set_buffer(Buffer::allocate(2));
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().message(),
            fmt::format("per-tensor quantization({}) should have a single parameter", t.element_type.to_string()));
  EXPECT_EQ(bytes_of(t.buffer), (std::vector<std::uint8_t>{7}));  // the old data stays
  // The check looks at per-tensor types only: two parameters pass once an axis is named, and an
  // unquantized type passes with none.
  EXPECT_TRUE(tensor(per_tensor(ElementKind::Int8, 2, {0}), UnlabeledShape{{2}}).check_per_tensor_quantization().has_value());
  EXPECT_TRUE(tensor(ElementType(ElementKind::Float32), UnlabeledShape{{2}}).check_per_tensor_quantization().has_value());
}

TEST(TensorInt4, DecodeAndPackRoundTrip) {
  // 0x21 unpacks to 1 then 2, and 0x0F to -1 then 0. The shape has three elements, yet four bytes
  // come out, because the padding nibble is decoded too.
  TensorLike raw = tensor(ElementType(ElementKind::RawInt4), UnlabeledShape{{3}},
                          Buffer::from_vec(std::vector<std::uint8_t>{0x21, 0x0F}));
  TensorLike decoded = std::move(raw).into_int4_decoded();
  EXPECT_EQ(decoded.element_type.kind(), ElementKind::Int4Decoded);
  // The raw type carried no quantization; decoding adds a single parameter, as a per-tensor type
  // requires.
  ASSERT_EQ(decoded.element_type.quantization_info()->quantization_parameters.size(), 1u);
  EXPECT_EQ(bytes_of(decoded.buffer), (std::vector<std::uint8_t>{1, 2, 0xFF, 0}));

  // Cutting the size to 3 drops the padding value. Packing an odd count then fills the last high
  // nibble with zero, which gives back 0x0F.
  decoded.buffer.set_size(3);  // 1, 2, -1
  TensorLike packed = std::move(decoded).into_int4();
  EXPECT_EQ(packed.element_type.kind(), ElementKind::Int4);
  EXPECT_EQ(bytes_of(packed.buffer), (std::vector<std::uint8_t>{0x21, 0x0F}));

  // A type that is not int4 passes through with its kind unchanged, and does not panic.
  TensorLike f32 = tensor(ElementType(ElementKind::Float32), UnlabeledShape{{1}}, Buffer::allocate(4));
  EXPECT_EQ(std::move(f32).into_int4_decoded().element_type.kind(), ElementKind::Float32);

  // Decoding unwraps the per-tensor check, so two parameters without an axis panic here, while the
  // same two with axis 0 go through below.
  EXPECT_NE(panic_text_of([&] { (void)tensor(per_tensor(ElementKind::Int4, 2), UnlabeledShape{{2}}).into_int4_decoded(); })
                .find("called `Result::unwrap()` on an `Err` value: per-tensor quantization("),
            std::string::npos);
  EXPECT_EQ(tensor(per_tensor(ElementKind::Int4, 2, {0}), UnlabeledShape{{2}}).into_int4_decoded().element_type.kind(),
            ElementKind::Int4Decoded);
}

TEST(TensorInt4, DoubleInt4HalvesTheTail) {
  // Pairing the nibbles halves the tail and rounds up, so 5 becomes 3, and the alignment goes from
  // 8 to 4. The bytes stay as they are, since only the way they are counted changes.
  BufferShape shape;
  shape.tail_shape.inner.push_back({AxisTag::labelled("C"), 5});
  shape.tail_shape_alignment = 8;
  TensorLike t = tensor(ElementType(ElementKind::RawInt4), shape, Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3}));
  TensorLike d = std::move(t).into_double_int4();
  EXPECT_EQ(d.element_type.kind(), ElementKind::DoubleInt4);
  const BufferShape* out = d.shape.get_if<BufferShape>();
  EXPECT_EQ(out->tail_shape.inner[0].size, 3u);
  EXPECT_EQ(out->tail_shape_alignment, 4u);
  EXPECT_EQ(bytes_of(d.buffer), (std::vector<std::uint8_t>{1, 2, 3}));
  // An unlabeled shape is not handled by this conversion and stops with a panic.
  EXPECT_EQ(panic_text_of([] { (void)tensor(ElementType(ElementKind::RawInt4), UnlabeledShape{{2}}).into_double_int4(); }),
            "not implemented");
}

TEST(TensorAlloc, BytesByElementType) {
  struct Case {
    ElementKind kind;
    std::size_t bytes;
  };
  // Five elements in each case. Packed 4-bit values take 5 / 2 rounded up, 3 bytes; 9-bit values
  // take two bytes each, 10 in all; 5-bit values take a whole byte each, 5.
  for (Case c : {Case{ElementKind::RawInt4, 3}, Case{ElementKind::RawInt9, 10}, Case{ElementKind::Float16, 10},
                 Case{ElementKind::RawInt5, 5}, Case{ElementKind::Float64, 40}}) {
    TensorLike t = tensor(ElementType(c.kind), UnlabeledShape{{5}});
    t.alloc_buffer();
    EXPECT_EQ(t.buffer.size(), c.bytes) << static_cast<int>(c.kind);
    // Fresh memory must read as zero, whatever the type.
    for (std::byte b : t.buffer.as_bytes()) EXPECT_EQ(b, std::byte{0});
  }
  // A volume that wraps to 0 would allocate nothing for 2^64 elements: the count is checked.
  TensorLike wrapped = tensor(ElementType(ElementKind::RawUint8),
                              UnlabeledShape{{std::uint64_t{1} << 32, std::uint64_t{1} << 32}});
  EXPECT_NE(panic_text_of([&] { wrapped.alloc_buffer(); }).find("does not fit in 64 bits"),
            std::string::npos);
}

TEST(TensorText, IoPositionsThousandsAndLabels) {
  // One position prints bare, while several are put in brackets. The None case prints nothing at
  // all.
  EXPECT_EQ(to_string(TensorIoPositions{tensor_io::InOut{{1}, {0, 2}}}), "in#1 out#[0, 2]");
  EXPECT_EQ(to_string(TensorIoPositions{tensor_io::In{{0, 3}}}), "in#[0, 3]");
  EXPECT_EQ(to_string(TensorIoPositions{tensor_io::HiddenOut{{4}}}), "hidden_out#4");
  EXPECT_EQ(to_string(TensorIoPositions{tensor_io::None{}}), "");
  EXPECT_EQ(format_thousands(0), "0");
  // 999 is the last value without a separator; commas are counted from the right.
  EXPECT_EQ(format_thousands(999), "999");
  EXPECT_EQ(format_thousands(1000), "1,000");
  EXPECT_EQ(format_thousands(123456), "123,456");
  EXPECT_EQ(format_thousands(1234567), "1,234,567");
  // Braces have a meaning in Graphviz record labels, so they are escaped, and a newline becomes
  // \l, which ends a left-justified line.
  EXPECT_EQ(escape_graphviz_label("a{}\n"), "a\\{\\}\\l");
  // A quote or backslash from a model's name would otherwise end the quoted label early.
  EXPECT_EQ(escape_graphviz_label(R"(x"y\z)"), R"(x\"y\\z)");
  EXPECT_EQ(escape_graphviz_label("plain [1x2]"), "plain [1x2]");
}

TEST(TensorPositions, InputsThenOutputsInAscendingOrder) {
  const TensorIndex t{5};
  struct Case {
    std::vector<std::uint64_t> inputs;
    std::vector<std::uint64_t> outputs;
    const char* found;
  };
  // Index 5 is looked up in both lists, and the answer holds list positions, not tensor indices:
  // inputs 5, 1, 5 give 0 and 2. A tensor found in neither list prints as empty text.
  for (const Case& c : {Case{{5, 1, 5}, {}, "in#[0, 2]"}, Case{{1}, {2, 5}, "out#1"},
                        Case{{5}, {5, 5}, "in#0 out#[0, 1]"}, Case{{1, 2}, {3}, ""},
                        Case{{}, {}, ""}}) {
    std::vector<TensorIndex> inputs, outputs;
    for (std::uint64_t i : c.inputs) inputs.push_back(TensorIndex{i});
    for (std::uint64_t i : c.outputs) outputs.push_back(TensorIndex{i});
    TensorIoPositions found = find_tensor_positions(inputs, outputs, t);
    EXPECT_EQ(to_string(found), c.found);
    // The lookup is given only inputs and outputs, so it must not report a hidden output.
    EXPECT_FALSE(std::holds_alternative<tensor_io::HiddenOut>(found.value));
  }
  // Inputs only: the In answer, not InOut with no outputs.
  std::vector<TensorIndex> twice = {t, TensorIndex{0}, t};
  const TensorIoPositions in = find_tensor_positions(twice, {}, t);
  ASSERT_TRUE(std::holds_alternative<tensor_io::In>(in.value));
  EXPECT_EQ(std::get<tensor_io::In>(in.value).positions, (std::vector<std::uint64_t>{0, 2}));
}

}  // namespace
}  // namespace npu::ir_common
