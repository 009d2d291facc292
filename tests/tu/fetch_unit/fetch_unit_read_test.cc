// Reading fetch units: the union rules of the fetch sequencer kind and the
// zero-point information, the defaults of the multi-shape fetch sequencer, and
// the round trip of every record.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"
#include "tu/fetch_unit/fetch_unit.h"

namespace npu::tu {
namespace {

using ::npu::testing::JsonTree;
using namespace fu_fixtures;

JsonTree tree_of(const std::string &text) { return JsonTree::parse(text); }

// The debug form of the read value, or of the read error.
template <class T>
std::string fu_read_outcome(const JsonTree &tree) {
  auto document = ::npu::testing::document_of(tree);
  auto read = base::from_value<T>(document);
  // Success and failure come back as one string, so a case table can hold both in a single
  // expected column and tell them apart by their text alone.
  return read.has_value() ? base::debug_string(*read) : base::debug_string(read.error());
}

TEST(FetchSequencerKindRead, UnionRules) {
  const JsonTree base = fetch_fixtures::fx_minimal_tree();
  const JsonTree multi = tree_of(base::to_json_string(fu_multi()));
  // Both keys carry valid content, so the outcome depends on lookup order alone. Multi is assigned
  // first and Base is still the one expected.
  JsonTree both;
  both["Multi"] = multi;
  both["Base"] = base;
  JsonTree only_multi;
  only_multi["Multi"] = multi;
  JsonTree neither;
  // The content under the unknown key is a valid base sequencer, so the refusal can only come from
  // the key's name.
  neither["Single"] = base;
  struct Case {
    const char *what;
    JsonTree tree;
    // Only a prefix is compared, because the full debug form of a sequencer is long. A change
    // deeper inside the record does not fail this test.
    std::string starts_with;
  };
  const Case cases[] = {
      {"Base is looked up first", both, "Base(FetchSequencer {"},
      {"Multi alone", only_multi, "Multi(MultiShapeFetchSequencer {"},
      {"a name without its content", "Base", "MissingEnumVariantContent"},
      {"Multi without its content", "Multi", "MissingEnumVariantContent"},
      {"an unknown name", "Single", "UnknownEnumVariant"},
      {"an object of neither key", neither, "UnknownEnumVariant"},
      {"another kind", 3, "InvalidValue(\"enum variant\")"},
  };
  for (const Case &c : cases) {
    // The streamed part is evaluated only when the expectation fails, so the second read costs
    // nothing on a pass.
    EXPECT_TRUE(fu_read_outcome<FetchSequencerKind>(c.tree).starts_with(c.starts_with))
        << c.what << ": " << fu_read_outcome<FetchSequencerKind>(c.tree);
  }
}

TEST(MultiShapeFetchSequencerRead, DefaultsAndRequiredKeys) {
  JsonTree minimal = tree_of(base::to_json_string(fu_multi()));
  minimal.erase("custom_bases");
  minimal.erase("is_main_context");
  auto document = ::npu::testing::document_of(minimal);
  auto read = MultiShapeFetchSequencer::from_value(document);
  // The read must stop here on failure, since the lines below dereference the result.
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_FALSE(read->is_main_context);
  EXPECT_FALSE(read->custom_bases.has_value());
  // Equality holds only while the fixture itself has is_main_context false and no custom_bases.
  // Giving fu_multi() other values for these two breaks this line, though the defaults are
  // unchanged.
  EXPECT_EQ(*read, fu_multi());

  // Builds the text of an error list with exactly one entry, so a case that uses it may spoil just
  // one field of the record.
  auto field_error = [](const char *field, const char *error) {
    return std::string("NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"") + field +
           "\", error: " + error + " }] })";
  };
  struct Case {
    const char *key;
    JsonTree value;
    // When true the key is removed and value is ignored; when false value is stored under the key.
    // This keeps a missing key apart from a key holding null.
    bool erase;
    std::string expected;  // the error's debug form; empty when the record reads
  };
  // The two optional keys treat null differently: custom_bases reads null as absent, while
  // is_main_context may be missing but refuses null as it refuses 1. The bases span the whole
  // unsigned 64-bit range, so 2^64 - 1 reads and -1 is OutOfBounds.
  const Case cases[] = {
      {"padding", nullptr, true, field_error("padding", "MissingField")},
      {"input_shape", nullptr, true, field_error("input_shape", "MissingField")},
      {"projection", nullptr, true, field_error("projection", "MissingField")},
      {"fetch_mode_with_element_type", nullptr, true,
       field_error("fetch_mode_with_element_type", "MissingField")},
      {"custom_bases", nullptr, false, ""},
      {"custom_bases", JsonTree::array({0, 18446744073709551615ULL}), false, ""},
      {"custom_bases", JsonTree::array({-1}), false, field_error("custom_bases", "OutOfBounds")},
      {"is_main_context", true, false, ""},
      {"is_main_context", 1, false, field_error("is_main_context", "InvalidValue(\"bool\")")},
      {"is_main_context", nullptr, false, field_error("is_main_context", "InvalidValue(\"bool\")")},
  };
  for (const Case &c : cases) {
    // A fresh tree for each case keeps one edit from leaking into the next, which would add a
    // second error to the list.
    JsonTree tree = tree_of(base::to_json_string(fu_multi()));
    if (c.erase) {
      tree.erase(c.key);
    } else {
      tree[c.key] = c.value;
    }
    auto edited = ::npu::testing::document_of(tree);
    auto outcome = MultiShapeFetchSequencer::from_value(edited);
    // The empty string stands for success. These rows check that the record reads, not which value
    // the field received.
    const std::string text = outcome.has_value() ? "" : base::debug_string(outcome.error());
    EXPECT_EQ(text, c.expected) << c.key;
  }
  EXPECT_EQ(fu_read_outcome<MultiShapeFetchSequencer>(JsonTree::array({})),
            "InvalidValue(\"object\")");
}

TEST(ZeroPointInfoRead, VariantsAndThePair) {
  struct Case {
    const char *text;
    std::string expected;
  };
  // None wins whenever its key is present, whatever its content (7 or 1) and even beside a valid
  // DequantizePerTensor. The other variants need content, so their bare name is refused.
  // zero_points must hold exactly two entries; with one, the length error is reported under the
  // field's name.
  const Case cases[] = {
      {R"("None")", "None"},
      {R"({"None": 7})", "None"},
      {R"({"DequantizePerTensor": {"zero_point": {"Static": -3}}})",
       "DequantizePerTensor { zero_point: Static(-3) }"},
      {R"({"DequantizePerAxis": {"zero_points": ["None", "Dynamic"], "axis": "Broadcast"}})",
       "DequantizePerAxis { zero_points: [None, Dynamic], axis: Broadcast }"},
      {R"({"DequantizePerTensor": {"zero_point": "Dynamic"}, "None": 1})", "None"},
      {R"("DequantizePerAxis")", "MissingEnumVariantContent"},
      {R"("PerChannel")", "UnknownEnumVariant"},
      {R"({"PerChannel": 1})", "UnknownEnumVariant"},
      {R"(true)", "InvalidValue(\"enum variant\")"},
      {R"({"DequantizePerAxis": {"zero_points": ["None"], "axis": "Broadcast"}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"zero_points\", error: "
       "InvalidValue(\"an array of length 2\") }] })"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fu_read_outcome<ZeroPointInfo>(tree_of(c.text)), c.expected) << c.text;
  }
}

TEST(FetchUnitRead, BothFieldsAreRequired) {
  FetchUnit unit{FetchSequencerKind{fetch_sequencer_kind::Multi{fu_multi()}},
                 fn_fixtures::fn_network({broadcast_kind::Direct{}})};
  for (const char *key : {"fetch_sequencer", "fetch_network"}) {
    // The unit is serialised again for each key, so only one field is missing at a time and the
    // error list has a single entry.
    JsonTree tree = tree_of(base::to_json_string(unit));
    tree.erase(key);
    EXPECT_EQ(fu_read_outcome<FetchUnit>(tree),
              std::string("NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"") +
                  key + "\", error: MissingField }] })");
  }
}

template <class T>
void expect_round_trip(const T &original) {
  const std::string text = base::to_json_string(original);
  auto document = base::parse_json_text(text);
  // A fatal assertion leaves only this helper, so the caller's loop goes on with its next record.
  // The streamed text is what identifies the failing record, as the reported line is the same for
  // all of them.
  ASSERT_TRUE(document.has_value()) << text;
  auto read = base::from_value<T>(*document);
  ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
  EXPECT_EQ(*read, original) << text;
  // Comparing the text as well as the value also catches a difference in the written form that
  // operator== would not show.
  EXPECT_EQ(base::to_json_string(*read), text);
}

TEST(FetchUnitRead, EveryRecordRoundTrips) {
  MultiShapeFetchSequencer per_axis = fu_multi();
  // Covers both zero-point forms in one pair, with a negative static value so that the sign has to
  // survive the trip.
  per_axis.fetch_mode_with_element_type.zero_point_info.value = zero_point_info::DequantizePerAxis{
      {ZeroPoint{zero_point::Static{-128}}, ZeroPoint{zero_point::Dynamic{}}},
      fetch_fixtures::fx_tag("C")};
  per_axis.fetch_mode_with_element_type.input_element_type =
      ir_common::ElementType(ir_common::ElementKind::RawInt8);
  // The largest unsigned 64-bit value would be altered by a path through a signed or
  // floating-point number.
  per_axis.custom_bases = std::vector<std::uint64_t>{0, 18446744073709551615ULL};
  per_axis.is_main_context = true;
  MultiShapeFetchSequencer per_tensor = fu_multi();
  per_tensor.fetch_mode_with_element_type.zero_point_info.value =
      zero_point_info::DequantizePerTensor{ZeroPoint{zero_point::Static{5}}};
  per_tensor.fetch_mode_with_element_type.fetch_mode.value = fetch_mode::IndirectLoop{
      fetch_fixtures::fx_tag("I"), IndirectIndices{BroadcastBitmap{3}, {{1, 2}}}};
  // An empty list is not the same as no list: the optional is engaged here, so reading it back as
  // absent would fail the equality check.
  per_tensor.custom_bases = std::vector<std::uint64_t>{};

  const FetchNetwork network = fn_fixtures::fn_network({broadcast_kind::Transpose{2, 4}});
  // The network stays fixed while the sequencer varies, so a failure in these loops points at the
  // sequencer's form.
  for (const FetchSequencer &base : fetch_fixtures::fx_every_variant()) {
    expect_round_trip(FetchUnit{FetchSequencerKind{fetch_sequencer_kind::Base{base}}, network});
  }
  for (const MultiShapeFetchSequencer &multi : {fu_multi(), per_axis, per_tensor}) {
    expect_round_trip(FetchUnit{FetchSequencerKind{fetch_sequencer_kind::Multi{multi}}, network});
  }
}

}  // namespace
}  // namespace npu::tu
