// Reading and writing fetch networks and broadcast kinds: the union rules, the
// required but nullable tile label, the collection of every missing field and
// the round trip of every kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/support/read_error.h"
#include "tests/tu/fetch_network/fetch_network_fixtures.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu {
namespace {

using ::npu::testing::JsonTree;
using namespace fn_fixtures;
namespace bk = broadcast_kind;

// One value of every kind, labels present and absent.
std::vector<BroadcastKind> every_kind() {
  // The round-trip test covers just what is listed here, so a new kind needs an entry. The
  // optional label occurs both set and unset because the two are written differently, as an object
  // and as null.
  return {
      {bk::Direct{}},
      {bk::Transpose{2, 4}},
      {bk::Dim0Broadcast{2, 4, 3, std::nullopt}},
      {bk::Dim1Broadcast{4, 2, 1, ir_common::AxisTagLabel("t")}},
      {bk::InterTranspose{2, 4, 2}},
      {bk::TransposedDim1Broadcast{2, 2, 5, ir_common::AxisTagLabel("u")}},
      {bk::Dim1Leftward{2, 4}},
      {bk::Dim1Rightward{4, 2}},
      {bk::CustomDim1Broadcast{{{4, 2, 1}, {1, 4, 2}}, 3}},
      fn_custom({fn_axis("P", 1, 4), fn_axis("P", 4, 2)}, {fn_axis("P", 1, 4)}),
  };
}

// A bare name is enough only for Direct, which has no content; Transpose by name alone lacks its
// fields. In object form the value beside Direct is ignored, so null and 7 read alike.
TEST(BroadcastKindRead, UnionRules) {
  struct Case {
    const char *text;
    std::string expected;  // the kind's debug form, or the read error's
  };
  // When two known names are present one of them is read and the other dropped: Direct wins over
  // Transpose, and Transpose over Dim1Rightward. The winner's content must still parse, so
  // "Transpose": 1 fails although the Dim1Rightward beside it is well formed. An unknown name is
  // passed over next to a known one and is an error only when it stands alone.
  const Case cases[] = {
      {R"("Direct")", "Direct"},
      {R"({"Direct": null})", "Direct"},
      {R"({"Direct": 7})", "Direct"},
      {R"("Transpose")", "MissingEnumVariantContent"},
      {R"({"Transpose": {"dim0_volume": 2, "dim1_volume": 4}, "Direct": null})", "Direct"},
      {R"({"Dim1Rightward": {"dim0_volume": 2, "dim1_volume": 4}, "Transpose": 1})",
       "InvalidValue(\"object\")"},
      {R"({"Dim1Rightward": {"dim0_volume": 2, "dim1_volume": 4}, "Other": 1})",
       "Dim1Rightward { dim0_volume: 2, dim1_volume: 4 }"},
      {R"("Broadcast")", "UnknownEnumVariant"},
      {R"({"Broadcast": {}})", "UnknownEnumVariant"},
      {R"(5)", "InvalidValue(\"enum variant\")"},
      {R"({"CustomDim1Broadcast": {"broadcast_axes": {}, "dim0_chunk_volume": 1}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"broadcast_axes\", error: "
       "InvalidValue(\"array\") }] })"},
  };
  for (const Case &c : cases) {
    auto document = base::parse_json_text(c.text);
    // Malformed JSON stops the test here, so whatever the comparison below sees is an outcome of
    // the union rules and not of the parser.
    ASSERT_TRUE(document.has_value()) << c.text;
    auto read = base::from_value<BroadcastKind>(*document);
    // Both branches yield debug text, which lets one column hold expected kinds and expected
    // errors alike.
    EXPECT_EQ(read.has_value() ? base::debug_string(*read) : base::debug_string(read.error()),
              c.expected)
        << c.text;
  }
}

// A null label and a missing one are different inputs: null reads as no label, while leaving the
// key out is an error even though the value is optional.
TEST(BroadcastKindRead, TileLabelIsRequiredButNullable) {
  const char *with_null =
      R"({"Dim0Broadcast": {"dim0_volume": 2, "dim1_volume": 4, "dim0_chunk_volume": 1,
          "tile_label": null}})";
  auto document = base::parse_json_text(with_null);
  ASSERT_TRUE(document.has_value());
  auto read = base::from_value<BroadcastKind>(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, (BroadcastKind{bk::Dim0Broadcast{2, 4, 1, std::nullopt}}));

  // The failure is wrapped with the name of the field, so a caller can tell which part of the
  // record was incomplete.
  EXPECT_EQ(::npu::testing::read_error<BroadcastKind>(
                R"({"Dim0Broadcast": {"dim0_volume": 2, "dim1_volume": 4,
                    "dim0_chunk_volume": 1}})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"tile_label\", error: "
            "MissingField }] })");
  // The complete record, with its label given as an object around "inner", reads without error,
  // which the helper reports as "<read>".
  EXPECT_EQ(::npu::testing::read_error<BroadcastKind>(
                R"({"TransposedDim1Broadcast": {"dim0_volume": 2, "dim1_volume": 4,
                    "dim0_chunk_volume": 1, "tile_label": {"inner": "t"}}})"),
            "<read>");
}

// Reading goes on after a failing field, so one attempt reports them all. The errors follow the
// record's field order and not the order of the erasures: auto_merge is removed first but listed
// last.
TEST(FetchNetworkRead, CollectsEveryMissingAndFailingField) {
  // Starting from written output means that every field not touched below is valid, so the list
  // holds exactly the four faults made here.
  JsonTree tree = JsonTree::parse(base::to_json_string(fn_network({bk::Direct{}})));
  tree.erase("auto_merge");
  tree.erase("input_shape");
  tree.erase("packet_volume");
  // The key is present but its value does not fit an unsigned count, so it reports OutOfBounds
  // where the erased keys report MissingField.
  tree["num_channels"] = -1;
  EXPECT_EQ(::npu::testing::read_error<FetchNetwork>(tree.dump()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"input_shape\", error: "
            "MissingField }, "
            "NamedFieldError { field: \"num_channels\", error: OutOfBounds }, "
            "NamedFieldError { field: \"packet_volume\", error: MissingField }, "
            "NamedFieldError { field: \"auto_merge\", error: MissingField }] })");
  // A document that is not an object fails as a whole, with no list of missing fields.
  EXPECT_EQ(::npu::testing::read_error<FetchNetwork>("[]"), "InvalidValue(\"object\")");
}

// Equality is checked on the record and then on the text. Writing the record that was read must
// reproduce the first text exactly, which also pins field order and the form of absent labels.
TEST(FetchNetworkRead, EveryKindRoundTrips) {
  for (const BroadcastKind &kind : every_kind()) {
    FetchNetwork network = fn_network(kind);
    network.num_channels = 2;
    network.flit_aligned_packet_volume = 16;
    network.auto_merge = true;
    const std::string text = base::to_json_string(network);
    auto document = base::parse_json_text(text);
    ASSERT_TRUE(document.has_value());
    auto read = FetchNetwork::from_value(*document);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, network) << text;
    EXPECT_EQ(base::to_json_string(*read), text);
  }
}

// The order of the keys is part of the stored form. The expected list is not alphabetical, so the
// comparison also relies on JsonTree keeping keys in the order of the text.
TEST(FetchNetworkWrite, FieldsInOrderDirectAsNameAbsentLabelAsNull) {
  JsonTree tree = JsonTree::parse(base::to_json_string(fn_network({bk::Direct{}})));
  std::vector<std::string> keys;
  for (const auto &item : tree.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"input_shape", "packed_input_shape", "element_type",
                                            "num_channels", "broadcast_kind", "packet_volume",
                                            "flit_aligned_packet_volume", "broadcasted_shape",
                                            "output_shape", "auto_merge"}));
  EXPECT_EQ(tree["broadcast_kind"], "Direct");
  EXPECT_TRUE(tree["packed_input_shape"].contains("shape"));
  // The absent label has to be written as null and not left out, because the reader refuses a
  // Dim1Broadcast without the key.
  EXPECT_EQ(base::to_json_string(BroadcastKind{bk::Dim1Broadcast{4, 2, 1, std::nullopt}}),
            R"({"Dim1Broadcast":{"dim0_volume":4,"dim1_volume":2,"dim0_chunk_volume":1,)"
            R"("tile_label":null}})");
  EXPECT_EQ(
      base::to_json_string(BroadcastKind{bk::Dim0Broadcast{1, 2, 3, ir_common::AxisTagLabel("t")}}),
      R"({"Dim0Broadcast":{"dim0_volume":1,"dim1_volume":2,"dim0_chunk_volume":3,)"
      R"("tile_label":{"inner":"t"}}})");
}

}  // namespace
}  // namespace npu::tu
