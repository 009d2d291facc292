// Register-file loads: the check rule by rule in its order, the shape a load
// leaves in the register file, and the stored and printed forms.
#include "tu/fetch_unit/load_register_file.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"

namespace npu::tu {
namespace {

using namespace fu_fixtures;
using namespace fn_fixtures;
namespace bk = broadcast_kind;

// The angle brackets keep this marker from being mistaken for an error message in the expected
// column.
constexpr const char *kLoadPassed = "<passed>";

std::string fu_load_check(const LoadRegisterFile &load) {
  // check() reports a single message, so a load that breaks several rules reveals which one is
  // tested first.
  base::Status status = load.check();
  return status.has_value() ? kLoadPassed : status.error().message();
}

// An InterTranspose load whose dim-0 chunk is `chunk` packets of one flit.
LoadRegisterFile fu_inter_transpose(std::uint64_t chunk, RegisterFileType target) {
  LoadRegisterFile load = fu_load({bk::InterTranspose{4, 2, chunk}});
  // The chunk is stated twice, in the broadcast kind and as the size of the axis labelled
  // InSliceDIM0Chunk, and both come from the same argument so that they agree. The labels matter:
  // the unlabelled InterTranspose load below is refused with "cannot find DIM1".
  load.fetch_network.packed_input_shape.shape =
      fn_shape({fn_labelled("P", 4, 2, "DIM2"), fn_labelled("P", 1, 4, "DIM1")},
               {fn_labelled("C", 1, chunk, "InSliceDIM0Chunk"), fn_packet_axis(8)});
  load.write_to_rf.register_file_type = target;
  return load;
}

LoadRegisterFile fu_into(LoadRegisterFile load, RegisterFileType target) {
  // The load is taken by value, so the caller's copy keeps its own target.
  load.write_to_rf.register_file_type = target;
  return load;
}

class LoadRegisterFileTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for every test, so the override is in force before the body
  // runs and ends with the fixture. The expected texts rely on this configuration, for example its
  // 8 slices.
  config::ScopedConfigOverride scope_{fu_config()};
};

TEST_F(LoadRegisterFileTest, ChecksInOrder) {
  const RegisterFileType trf = RegisterFileType::TensorRegisterFile;
  const RegisterFileType vrf = RegisterFileType::VectorRegisterFile;
  // Breaks three rules at once: the kind, the end of the slice (1000 + 64 > 64) and the MAC row
  // alignment (16 % 32). Only the message about the kind is expected, which fixes that rule as the
  // first.
  LoadRegisterFile leftward_and_more = fu_load({bk::Dim1Leftward{4, 2}});
  leftward_and_more.write_to_rf.data_offset = 1000;
  leftward_and_more.write_to_rf.rf_offset = 16;
  LoadRegisterFile unlabelled = fu_load({bk::InterTranspose{4, 2, 3}});
  LoadRegisterFile past_slice = fu_load();
  past_slice.write_to_rf.data_offset = 1;
  // 2^64 - 1 + 64 wraps to 63, which would pass as within the 64-byte slice, so the sum has to be
  // checked for overflow.
  LoadRegisterFile overflowing = fu_load();
  overflowing.write_to_rf.data_offset = 18446744073709551615ULL;
  // An output slice of (2^32 + 1) x 2^32 elements, whose wrapped count of 2^32 would hold the
  // write.
  LoadRegisterFile huge_slice = fu_load();
  huge_slice.fetch_network.output_shape =
      fn_shape({fn_axis("P", 4, 2), fn_axis("P", 1, 4)},
               {fn_axis("C", 1, (std::uint64_t{1} << 32) + 1),
                fn_axis("X", 1, std::uint64_t{1} << 32)});
  LoadRegisterFile ragged_packets = fu_load({bk::Direct{}});
  ragged_packets.fetch_network = fn_network({bk::Direct{}}, 6);
  // With rf_size 0 the write ends at 0 and fits whatever slice the 6-element packets give, so the
  // slice rule cannot stop this case before the network's own check.
  ragged_packets.write_to_rf.rf_size = 0;
  LoadRegisterFile misaligned_write = fu_load();
  // Everything else in this load is valid, so the failure can only come from the write's rules.
  misaligned_write.write_to_rf.rf_offset = 16;
  struct Case {
    const char *what;
    LoadRegisterFile load;
    std::string expected;
  };
  // The chunk limits depend on the target. For InterTranspose the TRF takes 255 and refuses 256,
  // while the VRF refuses even 1. For Dim0Broadcast the TRF takes a chunk of 2, while the VRF
  // takes only unit chunks.
  const Case cases[] = {
      {"every rule met", fu_load(), kLoadPassed},
      {"a transpose is supported", fu_load({bk::Transpose{2, 4}}), kLoadPassed},
      {"Dim1Leftward fails first", leftward_and_more,
       "broadcast_kind Dim1Leftward { dim0_volume: 4, dim1_volume: 2 } is not supported for "
       "corvane"},
      {"an InterTranspose chunk of 255 into the TRF", fu_inter_transpose(255, trf), kLoadPassed},
      {"an InterTranspose chunk of 256", fu_inter_transpose(256, trf),
       "dim0_chunk_size(256) should be less than u8::MAX"},
      {"any InterTranspose into the VRF", fu_inter_transpose(1, vrf),
       "dim0_chunk_size(1) should be less than u8::MAX"},
      {"an InterTranspose without its labels", unlabelled, "cannot find DIM1"},
      {"a Dim0Broadcast chunk into the VRF",
       fu_into(fu_load({bk::Dim0Broadcast{4, 2, 2, std::nullopt}}), vrf),
       "dim0_chunk_axes will be ignored for load_register_file"},
      {"a Dim0Broadcast chunk into the TRF", fu_load({bk::Dim0Broadcast{4, 2, 2, std::nullopt}}),
       kLoadPassed},
      {"a Dim0Broadcast of unit chunks into the VRF",
       fu_into(fu_load({bk::Dim0Broadcast{4, 2, 1, std::nullopt}}), vrf), kLoadPassed},
      {"the write ends past the slice", past_slice, "data_offset 1 + rf_size 64 <= slice_size 64"},
      {"the write's end overflows", overflowing,
       "data_offset 18446744073709551615 + rf_size 64 <= slice_size 64"},
      {"an output slice beyond 64 bits", huge_slice,
       "the volume of multi-shape axes is beyond 64 bits"},
      {"the fetch network's check", ragged_packets,
       "aligned_tail_shape_volume should be multiples of sram_access_width"},
      {"the write's check last", misaligned_write, "rf_offset 16 % mac_width 32 == 0"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fu_load_check(c.load), c.expected) << c.what;
  }

  const BroadcastKind unsupported[] = {
      {bk::Dim1Rightward{2, 4}}, {bk::CustomDim1Broadcast{{}, 1}}, fn_custom({fn_axis("P", 1, 8)})};
  // These kinds are paired with the default shapes, which need not suit them, because the kind is
  // refused before any shape is looked at. The expected text is built from the kind's own debug
  // form, so it follows a change in how kinds print.
  for (const BroadcastKind &kind : unsupported) {
    EXPECT_EQ(fu_load_check(fu_load(kind)),
              "broadcast_kind " + base::debug_string(kind) + " is not supported for corvane");
  }
}

TEST_F(LoadRegisterFileTest, OutputShapeKeepsTheSourceTailForAWholeSlice) {
  LoadRegisterFile offset = fu_load();
  // 64 + 64 runs past the 64-byte slice, which check() would refuse, yet output_shape() still
  // gives a shape. It does not depend on check() having passed.
  offset.write_to_rf.data_offset = 64;
  LoadRegisterFile short_write = fu_load();
  // 8 bytes are less than one 64-byte flit, so no flit is stored and the shape holds 0 elements.
  short_write.write_to_rf.rf_size = 8;
  // Starts from the offset write, because that one takes its shape from the write itself, where
  // the flit size is needed to count the stored bytes.
  LoadRegisterFile broken_write = offset;
  broken_write.write_to_rf.flit_size = 0;
  LoadRegisterFile broken_network = fu_load();
  // 4 partitions against the 8 configured slices make the network's output shape unusable.
  broken_network.fetch_network.output_shape = fn_shape({fn_axis("P", 1, 4)}, {fn_packet_axis(8)});
  struct Case {
    const char *what;
    LoadRegisterFile load;
    std::string expected;
  };
  // For a whole slice the C axis comes from the network and the B=64 tail from the sequencer's
  // source. Otherwise the axes are lost and only a count stays: one 64-byte flit of 4-byte Float32
  // gives None=16.
  const Case cases[] = {
      {"the network's output with the sequencer's source tail", fu_load(),
       "[] | [P_1=8] | [C_1=2] | [B=64](8)"},
      {"an offset write leaves its own shape", offset, "[] | [P_1=8] | [] | [None=16](16)"},
      {"a write short of the slice", short_write, "[] | [P_1=8] | [] | [None=0](16)"},
      {"the write's failure", broken_write, "flit_size of a register-file write is 0"},
      {"the network's failure", broken_network,
       "invalid partitioning shape volume: self.partitioning_volume() (4) != "
       "config::global_config().num_slices() (8)"},
  };
  for (const Case &c : cases) {
    auto shape = c.load.output_shape();
    EXPECT_EQ(shape.has_value() ? base::debug_string(*shape) : shape.error().message(), c.expected)
        << c.what;
  }
}

TEST_F(LoadRegisterFileTest, StoredAndPrintedForms) {
  using ::npu::testing::JsonTree;
  LoadRegisterFile carried = fu_load({bk::Transpose{2, 4}});
  carried.buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0, 9, 255});
  // One load has no buffer and the other has one, so both states of the optional are written and
  // read back.
  for (const LoadRegisterFile &load : {fu_load(), carried}) {
    const std::string text = base::to_json_string(load);
    auto read = base::from_value<LoadRegisterFile>(base::parse_json_text(text).value());
    ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
    EXPECT_EQ(*read, load);
    EXPECT_EQ(base::to_json_string(*read), text);
  }
  // Pins the key order at the end of the text, and that an absent buffer is written as null, not
  // left out.
  EXPECT_TRUE(base::to_json_string(fu_load()).ends_with(R"("flit_size":64},"buffer":null})"));

  JsonTree without = JsonTree::parse(base::to_json_string(carried));
  // Null is accepted for buffer but a missing key is not, so a writer must always emit it.
  without.erase("buffer");
  auto missing = base::from_value<LoadRegisterFile>(::npu::testing::document_of(without));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(base::debug_string(missing.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"buffer\", error: "
            "MissingField }] })");

  LoadRegisterFile copy = carried;
  // The new buffer is built separately from equal bytes, so the equality below is by content and
  // not by shared storage. One differing byte, or no buffer at all, makes the loads unequal.
  copy.buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0, 9, 255});
  EXPECT_EQ(copy, carried);
  copy.buffer = ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0, 9, 254});
  EXPECT_NE(copy, carried);
  copy.buffer.reset();
  EXPECT_NE(copy, carried);

  const LoadRegisterFile load = fu_load();
  EXPECT_EQ(base::debug_string(load),
            "LoadRegisterFile { fetch_sequencer: " + base::debug_string(load.fetch_sequencer) +
                ", fetch_network: " + base::debug_string(load.fetch_network) +
                ", write_to_rf: " + base::debug_string(load.write_to_rf) + ", buffer: None }");
}

}  // namespace
}  // namespace npu::tu
