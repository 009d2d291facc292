// Writing fetch sequencers: the stored forms of the optional values and of the
// two table look-ups, and the round trip of every variant.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/tu/fetch/fetch_fixtures.h"
#include "tu/fetch/fetch_sequencer.h"

namespace npu::tu {
namespace {

using namespace fetch_fixtures;

// Searches the exact characters, so the order of the keys and the absence of spaces are part of
// what the cases check.
bool written_holds(const std::string &text, const std::string &part) {
  return text.find(part) != std::string::npos;
}

TEST(FetchSequencerWrite, StoredFormsOfOptionalsAndTables) {
  // The cases rely on the order of this list: index 0 is the indirect loop, 1 the single table, 2
  // the zero points, 3 the multiple tables and 4 the plain tensor loop. Reordering the fixture
  // would point them at the wrong records.
  const std::vector<FetchSequencer> all = fx_every_variant();
  const std::string indirect = base::to_json_string(all[0]);
  const std::string table = base::to_json_string(all[1]);
  const std::string zero_points = base::to_json_string(all[2]);
  const std::string tables = base::to_json_string(all[3]);
  const std::string plain = base::to_json_string(all[4]);
  struct Case {
    // Points at one of the five texts above, which have to outlive the table.
    const std::string *text;
    std::string part;
    // False asks that the part be absent: a single table look-up must not write the tiled_axis_tag
    // that the multiple form has.
    bool held;
  };
  // Empty and absent are stored differently: an empty custom_bases is [] and an absent one is
  // null. Optional values are written as null and not left out, which the reader needs for the
  // keys it requires, such as buffer and target_tail_volume. Buffers are written as lists of byte
  // values.
  const Case cases[] = {
      {&plain, R"("buffer":null,"fetch_mode":"TensorLoop","padding":{"AllSlice":"None"},)"
               R"("conversion":"None","interleave":false,"custom_bases":null,)"
               R"("fetch_size_mode":{"PreserveValidFlits":{"target_tail_volume":null}},)"
               R"("is_main_context":true})",
       true},
      {&table, R"("custom_bases":[])", true},
      {&table, R"("fetch_mode":{"TableLookUp":{"table":[0,255],"value_type":"Bfloat16",)"
               R"("table_dup_count":2}})",
       true},
      {&table, "tiled_axis_tag", false},
      {&tables, R"({"MultipleTableLookUp":{"tables":[[1,2],[]],"value_type":"Float16",)"
                R"("tiled_axis_tag":{"Label":{"inner":{"inner":"T"}}},"table_dup_count":4}})",
       true},
      {&indirect, R"("buffer":[0,7,255])", true},
      {&indirect, R"({"IndirectLoop":{"indirect_axis":{"Label":{"inner":{"inner":"I"}}},"indirect_indices":)"
                  R"({"broadcast_bitmap":5,"indices_vec":[[0,65535],[]]}}})",
       true},
      {&indirect, R"("padding":{"PerSlice":["None",{"LastAxisPad":{"pad_value":4294967295,)"
                  R"("last_axis":{"Label":{"inner":{"inner":"B"}}},"valid_count_axis":null,"left_padding":"None",)"
                  R"("right_padding":"None","after_conversion":true}},)",
       true},
      {&indirect, R"({"Static":-5})", true},
      {&zero_points, R"("zero_points_buffer":[1,2,3,4])", true},
      {&zero_points, R"({"PreserveValidFlits":{"target_tail_volume":64}})", true},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(written_holds(*c.text, c.part), c.held) << c.part << "\nin " << *c.text;
  }
}

// Record to text, to document, to record and to text again. Comparing the second text with the
// first also catches a difference that the equality of records would not see.
TEST(FetchSequencerWrite, EveryVariantRoundTrips) {
  for (const FetchSequencer &original : fx_every_variant()) {
    const std::string text = base::to_json_string(original);
    auto document = base::parse_json_text(text);
    ASSERT_TRUE(document.has_value()) << text;
    auto read = FetchSequencer::from_value(*document);
    ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
    EXPECT_EQ(*read, original) << text;
    EXPECT_EQ(base::to_json_string(*read), text);
  }
}

TEST(FetchSequencerWrite, EqualityComparesBufferBytes) {
  FetchSequencer a = fx_every_variant()[2];
  FetchSequencer b = a;
  EXPECT_EQ(a, b);
  // A buffer that is present but holds no bytes must not compare equal to what the fixture's
  // record has.
  b.buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{});
  EXPECT_NE(a, b);
  // The bytes were 1, 2, 3, 4, so only the last one changes and the length stays the same; the
  // comparison has to look at the contents. std::get throws if record 2 no longer holds this fetch
  // mode.
  std::get<fetch_mode::TensorLoopWithZeropoints>(b.fetch_mode.value).zero_points_buffer =
      ir_common::Buffer::from_vec(std::vector<std::uint8_t>{1, 2, 3, 5});
  // Takes away the empty buffer set above, so that its presence is no longer a reason for the two
  // to differ.
  b.buffer.reset();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace npu::tu
