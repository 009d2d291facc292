// Reading fetch sequencers: the defaults of absent keys, the union rules, the
// bounds of the numbers and the collection of every failing field.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "tests/support/json_tree.h"
#include "tests/tu/fetch/fetch_fixtures.h"
#include "tu/fetch/conversion.h"
#include "tu/fetch/fetch_sequencer.h"

namespace npu::tu {
namespace {

using ::npu::testing::JsonTree;
using namespace fetch_fixtures;

// The debug form of the read error, or "<read>".
std::string fetch_read_error(const JsonTree &tree) {
  // Tree to document to record; each success collapses to the same text, so a caller that cares
  // about the values read has to call from_value itself.
  auto document = ::npu::testing::document_of(tree);
  auto read = FetchSequencer::from_value(document);
  return read.has_value() ? "<read>" : base::debug_string(read.error());
}

// Shows which keys may be left out. The table test below gives the other half: erasing sequencer,
// buffer or fetch_mode is a MissingField, so those three have no default, and buffer reads as
// empty here although its key is required.
TEST(FetchSequencerRead, AbsentKeysTakeTheirDefaults) {
  auto document = ::npu::testing::document_of(fx_minimal_tree());
  auto read = FetchSequencer::from_value(document);
  // Stops the test before the dereference below. The reference s points into read, so read has to
  // stay alive for all the comparisons.
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  const FetchSequencer &s = *read;
  EXPECT_EQ(s.sequencer, fx_sequencer());
  EXPECT_FALSE(s.buffer.has_value());
  EXPECT_EQ(s.fetch_mode, FetchMode{fetch_mode::TensorLoop{}});
  // The default padding is one None for all slices, which is a different union variant from a
  // PerSlice list.
  EXPECT_EQ(s.padding, FetchPadding{fetch_padding::AllSlice{SlicePadding{slice_padding::None{}}}});
  EXPECT_EQ(s.conversion, FetchConversion{fetch_conversion::None{}});
  EXPECT_FALSE(s.interleave);
  EXPECT_FALSE(s.custom_bases.has_value());
  EXPECT_EQ(s.fetch_size_mode, FetchSizeMode{fetch_size_mode::PreserveValidFlits{}});
  // The two flags default to opposite values, interleave to false and this one to true, so a
  // common default for absent booleans would fail here.
  EXPECT_TRUE(s.is_main_context);
}

// Each case edits one key of the minimal object; the expected text is found in
// the error's debug form ("<read>" when the record reads).
TEST(FetchSequencerRead, FieldRulesTable) {
  // One edit of the minimal object. With erase unset, a null value is stored as JSON null, which
  // is a case of its own: fetch_mode gives MissingField when erased but InvalidValue("enum
  // variant") when null.
  struct Case {
    const char *key;
    JsonTree value;  // null erases the key when `erase` is set
    bool erase;
    // A part of the error text, except for "<read>", which has to match the whole result.
    std::string expected;
  };
  // Leaves out the closing brace, since the result is only searched for inside the longer text of
  // the whole error. For nested values the name is that of the inner field, such as indices_vec
  // and not fetch_mode.
  auto field_error = [](const char *field, const char *error) {
    return std::string("NamedFieldError { field: \"") + field + "\", error: " + error;
  };
  // The number rows sit at the edges of their types: 256 is one too many for a byte, 70000 is
  // above the 65535 of an index, 2147483648 is one above the largest signed 32-bit zero point, and
  // custom_bases reads 9223372036854775807 but not the next integer. An absent key and a null
  // differ: padding has a default when absent but rejects null, while custom_bases takes null.
  // Inside a variant even an optional value needs its key, so PreserveValidFlits reads with
  // target_tail_volume null and fails with an empty object.
  const Case cases[] = {
      {"buffer", nullptr, true, field_error("buffer", "MissingField")},
      {"sequencer", nullptr, true, field_error("sequencer", "MissingField")},
      {"fetch_mode", nullptr, true, field_error("fetch_mode", "MissingField")},
      {"fetch_mode", nullptr, false, field_error("fetch_mode", "InvalidValue(\"enum variant\")")},
      {"buffer", JsonTree::array({1, 2}), false, "<read>"},
      {"buffer", JsonTree::array({256}), false, field_error("buffer", "OutOfBounds")},
      {"padding", nullptr, false, field_error("padding", "InvalidValue(\"enum variant\")")},
      {"conversion", nullptr, false,
       field_error("conversion", "InvalidValue(\"enum variant\")")},
      {"fetch_size_mode", nullptr, false,
       field_error("fetch_size_mode", "InvalidValue(\"enum variant\")")},
      {"interleave", nullptr, false, field_error("interleave", "InvalidValue(\"bool\")")},
      {"is_main_context", 1, false, field_error("is_main_context", "InvalidValue(\"bool\")")},
      {"custom_bases", nullptr, false, "<read>"},
      {"custom_bases", JsonTree::array({-1, 9223372036854775807LL}), false, "<read>"},
      {"custom_bases", JsonTree::array({9223372036854775808ULL}), false,
       field_error("custom_bases", "OutOfBounds")},
      {"custom_bases", JsonTree::array({1.5}), false,
       field_error("custom_bases", "UnsupportedConversion")},
      {"custom_bases", JsonTree::array({"1"}), false,
       field_error("custom_bases", "InvalidValue(\"integer\")")},
      {"custom_bases", 3, false, field_error("custom_bases", "InvalidValue(\"array\")")},
      {"fetch_mode", "IndirectLoop", false,
       field_error("fetch_mode", "MissingEnumVariantContent")},
      {"fetch_mode", "Loop", false, field_error("fetch_mode", "UnknownEnumVariant")},
      {"fetch_mode", {{"TensorLoop", 42}}, false, "<read>"},
      {"fetch_mode", {{"Unknown", 1}}, false, field_error("fetch_mode", "UnknownEnumVariant")},
      {"fetch_mode", {{"IndirectLoop", 1}, {"TensorLoop", 1}}, false, "<read>"},
      {"fetch_mode",
       {{"IndirectLoop",
         {{"indirect_axis", "None"},
          {"indirect_indices", {{"broadcast_bitmap", 1}, {"indices_vec", {{1, 70000}}}}}}}},
       false, field_error("indices_vec", "OutOfBounds")},
      {"fetch_mode",
       {{"IndirectLoop", {{"indirect_axis", "None"}, {"indirect_indices", JsonTree::array()}}}},
       false, field_error("indirect_indices", "InvalidValue(\"object\")")},
      {"fetch_mode",
       {{"TableLookUp",
         {{"table", {1, 256}}, {"value_type", "Float32"}, {"table_dup_count", 1}}}},
       false, field_error("table", "OutOfBounds")},
      {"fetch_mode",
       {{"MultipleTableLookUp",
         {{"tables", {{0}, {256}}}, {"value_type", "Float32"}, {"tiled_axis_tag", "None"},
          {"table_dup_count", 1}}}},
       false, field_error("tables", "OutOfBounds")},
      {"fetch_mode",
       {{"TableLookUp", {{"table", {1}}, {"value_type", "Float32"}, {"table_dup_count", -1}}}},
       false, field_error("table_dup_count", "OutOfBounds")},
      {"conversion",
       {{"DequantizePerTensor", {{"zero_point", {{"Static", 2147483648LL}}},
                                 {"element_type", "Float32"}}}},
       false, field_error("zero_point", "OutOfBounds")},
      {"conversion",
       {{"DequantizePerTensor", {{"zero_point", "Static"}, {"element_type", "Float32"}}}},
       false, field_error("zero_point", "MissingEnumVariantContent")},
      {"conversion",
       {{"DequantizePerTensor", {{"zero_point", {{"Static", -5}}}, {"element_type", "Float32"}}}},
       false, "<read>"},
      {"fetch_size_mode", {{"PreserveValidFlits", JsonTree::object()}}, false,
       field_error("target_tail_volume", "MissingField")},
      {"fetch_size_mode", {{"PreserveValidFlits", {{"target_tail_volume", nullptr}}}}, false,
       "<read>"},
      {"padding", {{"PerSlice", 1}}, false, field_error("padding", "InvalidValue(\"array\")")},
  };
  // Each case starts from a new minimal tree, so an edit never carries over into the next one and
  // a failure belongs to the one key named.
  for (const Case &c : cases) {
    JsonTree tree = fx_minimal_tree();
    if (c.erase) {
      tree.erase(c.key);
    } else {
      // Replaces the key, or adds it when the minimal object leaves it to its default.
      tree[c.key] = c.value;
    }
    const std::string error = fetch_read_error(tree);
    // A successful read is compared as a whole. An error is searched, because the field's text is
    // wrapped in the list that collects all failing fields.
    if (c.expected == "<read>") {
      EXPECT_EQ(error, "<read>") << tree.dump();
    } else {
      EXPECT_NE(error.find(c.expected), std::string::npos) << tree.dump() << "\n" << error;
    }
  }
}

// The table above only shows that such values read. This test looks at the variant that comes out
// and at the number it holds.
TEST(FetchSequencerRead, NestedUnionsReadTheirVariants) {
  JsonTree tree = fx_minimal_tree();
  // TensorLoop has no content, so the 42 is ignored and the result equals a plain TensorLoop.
  tree["fetch_mode"] = {{"TensorLoop", 42}};
  tree["conversion"] = {
      {"DequantizePerTensor", {{"zero_point", {{"Static", -5}}}, {"element_type", "Float32"}}}};
  auto document = ::npu::testing::document_of(tree);
  auto read = FetchSequencer::from_value(document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->fetch_mode, FetchMode{fetch_mode::TensorLoop{}});
  // get_if gives null when another variant is held, hence the assertion before the pointer is
  // used. The pointer leads into read, which has to outlive it.
  const auto *per_tensor = std::get_if<fetch_conversion::DequantizePerTensor>(&read->conversion.value);
  ASSERT_NE(per_tensor, nullptr);
  EXPECT_EQ(per_tensor->zero_point, ZeroPoint{zero_point::Static{-5}});
}

// Unlike the keys of the outer record, the keys of a LastAxisPad tested here have no default:
// valid_count_axis may be null, but leaving it out is a MissingField, and so is leaving out
// after_conversion.
TEST(FetchSequencerRead, LastAxisPadNeedsItsValidCountAxisKey) {
  // A complete object that reads as it stands, so the one key a case changes is the only possible
  // source of an error.
  JsonTree pad = {{"pad_value", 0},
                  {"last_axis", "None"},
                  {"valid_count_axis", nullptr},
                  {"left_padding", "None"},
                  {"right_padding", "None"},
                  {"after_conversion", false}};
  struct Case {
    const char *key;
    // The string "<erase>" is a marker that removes the key. Null cannot play that part, because
    // null is a valid value of valid_count_axis.
    JsonTree value;
    std::string expected;
  };
  // The first row writes null over null and so checks the unedited object. pad_value covers the
  // unsigned 32-bit range: 4294967295 reads, while 4294967296 and -1 are out of bounds. A fraction
  // is a different error from a number out of range, and 0 does not pass for false.
  const Case cases[] = {
      {"valid_count_axis", nullptr, "<read>"},
      {"valid_count_axis", "<erase>", "field: \"valid_count_axis\", error: MissingField"},
      {"pad_value", 4294967295LL, "<read>"},
      {"pad_value", 4294967296LL, "field: \"pad_value\", error: OutOfBounds"},
      {"pad_value", -1, "field: \"pad_value\", error: OutOfBounds"},
      {"pad_value", 1.5, "field: \"pad_value\", error: UnsupportedConversion"},
      {"after_conversion", "<erase>", "field: \"after_conversion\", error: MissingField"},
      {"after_conversion", 0, "field: \"after_conversion\", error: InvalidValue(\"bool\")"},
  };
  for (const Case &c : cases) {
    // Works on a copy, so that pad stays complete for the next case.
    JsonTree edited = pad;
    if (c.value == "<erase>") {
      edited.erase(c.key);
    } else {
      edited[c.key] = c.value;
    }
    JsonTree tree = fx_minimal_tree();
    tree["padding"] = {{"AllSlice", {{"LastAxisPad", edited}}}};
    const std::string error = fetch_read_error(tree);
    if (c.expected == "<read>") {
      EXPECT_EQ(error, "<read>") << edited.dump();
    } else {
      EXPECT_NE(error.find(c.expected), std::string::npos) << edited.dump() << "\n" << error;
    }
  }
}

// Compares the whole text, which fixes both the number of errors and their order. A reader that
// stopped at the first failure would report fetch_mode alone.
TEST(FetchSequencerRead, EveryFailingFieldIsReported) {
  JsonTree tree = fx_minimal_tree();
  // A variant is written as a string or as an object keyed by its name; a bare number is neither.
  tree["fetch_mode"] = 1;
  tree["is_main_context"] = "yes";
  EXPECT_EQ(fetch_read_error(tree),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"fetch_mode\", error: "
            "InvalidValue(\"enum variant\") }, NamedFieldError { field: \"is_main_context\", "
            "error: InvalidValue(\"bool\") }] })");
  // A value that is not an object fails before any field is looked at, so its error stands alone,
  // with no field name and no list around it.
  EXPECT_EQ(fetch_read_error(JsonTree::array()), "InvalidValue(\"object\")");
}

// Unlike the record, the pair reader reports a single bare error, without a field name and without
// collecting the rest.
TEST(ZeroPointPair, ReadsTheFirstTwoElements) {
  struct Case {
    const char *text;
    std::string expected;
  };
  // A third element is ignored, as the 7 in the second row shows, while a short array and a
  // non-array share one error. In the "Bad" row both elements are faulty and only the first one's
  // error comes back; the last row shows the error the second would give alone.
  const Case cases[] = {
      {R"(["None", {"Static": 3}])", "[None, Static(3)]"},
      {R"(["Dynamic", "None", 7])", "[Dynamic, None]"},
      {R"(["None"])", "InvalidValue(\"an array of length 2\")"},
      {R"({"Static": 1})", "InvalidValue(\"an array of length 2\")"},
      {R"(["Bad", {"Static": 1.5}])", "UnknownEnumVariant"},
      {R"(["None", {"Static": 1.5}])", "UnsupportedConversion"},
  };
  for (const Case &c : cases) {
    auto document = base::parse_json_text(c.text);
    // Makes sure the text itself parses, so that any error compared below comes from the pair
    // reader.
    ASSERT_TRUE(document.has_value());
    auto read = zero_point_pair_from_value(*document);
    EXPECT_EQ(read.has_value() ? base::debug_string(*read) : base::debug_string(read.error()),
              c.expected)
        << c.text;
  }
}

}  // namespace
}  // namespace npu::tu
