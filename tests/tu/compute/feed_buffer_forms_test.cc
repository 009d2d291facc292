// The feed buffer's stored form (defaults, required but nullable keys, the operation union),
// its round trip over every variant, and its debug form with the computed output shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"
#include "tests/tu/compute/compute_fixtures.h"
#include "tu/compute/feed_buffer.h"

namespace npu::tu {
namespace {

using namespace compute_fixtures;

// The stored worked feed buffer with `tail_keys` after "tilings".
std::string stored_feed_buffer(const std::string &tail_keys) {
  // The fixed part ends with "tilings" and leaves out "initial_shift_dim", which the reader
  // requires. The argument therefore has to supply that key for a readable record, and it must
  // begin with a comma when it is not empty.
  return R"({"input_shape": {)"
         R"("partitioning_shape": {"inner": [{"tag": {"Label": {"inner": {"inner": "P"}}}, )"
         R"("size": 2}]}, )"
         R"("in_slice_shape": {"inner": [{"tag": {"Label": {"inner": {"inner": "H"}}}, )"
         R"("size": 4}]}, )"
         R"("tail_shape": {"inner": [{"tag": {"Label": {"inner": {"inner": "T"}}}, )"
         R"("size": 30}]}, )"
         R"("tail_shape_alignment": 1}, )"
         R"("element_type": {"Int8": {"quantization_info": )"
         R"({"quantization_parameters": [], "axes": []}}}, )"
         R"("operations": [{"ZeroPadLeft": {"amount": 2}}], )"
         R"("sliding": {"window_size": 3, "frame_sizes": [2, 15], "step": 1}, )"
         R"("tilings": [])" +
         tail_keys + "}";
}

// Only the step from document to record is returned as a result; text that does not parse is
// reported as a test failure at this point.
base::Result<FeedBuffer, base::FromValueError> read_feed(const std::string &text) {
  auto document = base::parse_json_text(text);
  EXPECT_TRUE(document.has_value()) << text;
  return base::from_value<FeedBuffer>(*document);
}

TEST(FeedBufferRead, DefaultsAndTheNullableShiftDimension) {
  auto defaults = read_feed(stored_feed_buffer(R"(, "initial_shift_dim": null)"));
  ASSERT_TRUE(defaults.has_value()) << base::debug_string(defaults.error());
  // The stored text omits num_channels and input_transpose, so this equality already covers their
  // defaults. The lines below spell the values out, so that a changed default is not masked by the
  // fixture changing with it.
  EXPECT_EQ(*defaults, worked_feed_buffer());
  EXPECT_EQ(defaults->num_channels, 1u);
  EXPECT_FALSE(defaults->input_transpose);
  EXPECT_EQ(defaults->initial_shift_dim, std::nullopt);
  const std::string written = base::to_json_string(*defaults);
  // An unset dimension must be written as null instead of being left out, because the reader
  // refuses a record without the key and the round trip would fail.
  EXPECT_TRUE(written.ends_with(R"("initial_shift_dim":null})")) << written;

  // Each value differs from its default, so a key that was ignored would show.
  auto given = read_feed(stored_feed_buffer(
      R"(, "num_channels": 2, "input_transpose": true, "initial_shift_dim": 1)"));
  ASSERT_TRUE(given.has_value());
  EXPECT_EQ(given->num_channels, 2u);
  EXPECT_TRUE(given->input_transpose);
  EXPECT_EQ(given->initial_shift_dim, 1u);

  auto missing = read_feed(stored_feed_buffer(""));
  ASSERT_TRUE(missing.is_error());
  EXPECT_EQ(base::debug_string(missing.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"initial_shift_dim\", "
            "error: MissingField }] })");
}

TEST(FeedBufferRead, FieldErrorsAreCollected) {
  // One fault per field gives eight errors in one list. The absent input_shape comes first. The
  // kinds stay distinct: -1 is a number of the right kind but out of bounds, 1.5 cannot be
  // converted to an integer, and null or a string is of the wrong kind.
  auto read = read_feed(R"({"element_type": 3, "operations": {}, "sliding": [], "tilings": [-1],
                            "num_channels": 1.5, "input_transpose": null,
                            "initial_shift_dim": "x"})");
  ASSERT_TRUE(read.is_error());
  EXPECT_EQ(base::debug_string(read.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"input_shape\", "
            "error: MissingField }, NamedFieldError { field: \"element_type\", error: "
            "InvalidValue(\"enum variant\") }, NamedFieldError { field: \"operations\", error: "
            "InvalidValue(\"array\") }, NamedFieldError { field: \"sliding\", error: "
            "InvalidValue(\"object\") }, NamedFieldError { field: \"tilings\", error: "
            "OutOfBounds }, NamedFieldError { field: \"num_channels\", error: "
            "UnsupportedConversion }, NamedFieldError { field: \"input_transpose\", error: "
            "InvalidValue(\"bool\") }, NamedFieldError { field: \"initial_shift_dim\", error: "
            "InvalidValue(\"unsigned integer\") }] })");
  // A document that is not an object yields a single kind error, not a list of missing fields.
  EXPECT_EQ(::npu::testing::read_error<FeedBuffer>("[]"), "InvalidValue(\"object\")");
}

TEST(FeedBufferOperationRead, UnionRules) {
  struct Case {
    const char *text;
    std::string expected;
  };
  // Both variants carry content, so a bare known name lacks it, while an unknown name is reported
  // as unknown with or without content. The extra key "Other" beside "Slice" is passed over. An
  // error inside the content keeps its field name, as the offset of -1 shows.
  const Case cases[] = {
      {R"({"ZeroPadLeft": {"amount": 3}})", "<read>"},
      {R"({"Slice": {"offset": 2}, "Other": 1})", "<read>"},
      {R"("ZeroPadLeft")", "MissingEnumVariantContent"},
      {R"("Slice")", "MissingEnumVariantContent"},
      {R"("Pad")", "UnknownEnumVariant"},
      {R"({"Pad": {}})", "UnknownEnumVariant"},
      {R"({"Slice": 2})", "InvalidValue(\"object\")"},
      {R"(7)", "InvalidValue(\"enum variant\")"},
      {R"({"Slice": {"offset": -1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"offset\", error: "
       "OutOfBounds }] })"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(::npu::testing::read_error<FeedBufferOperation>(c.text), c.expected) << c.text;
  }
}

TEST(FeedBufferForms, EveryVariantRoundTrips) {
  // This second record moves the fields the worked one leaves at their defaults, and it uses both
  // operation kinds. Two unequal tilings make a swapped order visible.
  FeedBuffer all = worked_feed_buffer();
  all.operations = {zero_pad_left(3), slice_at(2)};
  all.tilings = {4, 2};
  all.num_channels = 2;
  all.input_transpose = true;
  all.initial_shift_dim = 1;
  for (const FeedBuffer &feed : {worked_feed_buffer(), all}) {
    const std::string text = base::to_json_string(feed);
    auto back = read_feed(text);
    ASSERT_TRUE(back.has_value()) << text;
    EXPECT_EQ(*back, feed) << text;
  }
  // Each operation is an object whose one key is the variant, and the array keeps the order in
  // which they were given.
  EXPECT_EQ(base::to_json_string(all.operations),
            R"([{"ZeroPadLeft":{"amount":3}},{"Slice":{"offset":2}}])");
}

TEST(FeedBufferForms, DebugFormAddsTheOutputShape) {
  // Printing derives the output shape, which depends on the configured widths, so the override
  // must outlive the print.
  config::ScopedConfigOverride config(compute_config());
  FeedBuffer feed = worked_feed_buffer();
  // Padding 30 elements by 3 gives 33, capped at the row width of 32, and slicing at 2 gives 28.
  // The longer 32 is the feed length, and a window of 3 has 32 - 3 + 1 = 30 positions in it, which
  // the frames split as 2 * 15.
  feed.operations = {zero_pad_left(3), slice_at(2)};
  // Zero is a set dimension and must print as Some(0), apart from an absent one. The field comes
  // after the derived output shape.
  feed.initial_shift_dim = 0;
  EXPECT_EQ(base::debug_string(feed),
            "FeedBuffer { input_shape: [] | [P=2] | [H=4] | [T=30](1), element_type: Int8 { "
            "quantization_info: QuantizationInfo { quantization_parameters: [], axes: [] } }, "
            "operations: [ZeroPadLeft { amount: 3 }, Slice { offset: 2 }], sliding: Sliding { "
            "window_size: 3, frame_sizes: [2, 15], step: 1 }, tilings: [], num_channels: 1, "
            "input_transpose: false, output_shape: [] | [P=2] | [H=4, T/f/o=2, T/f/i=15] | "
            "[T/w=3](32), initial_shift_dim: Some(0) }");
}

}  // namespace
}  // namespace npu::tu
