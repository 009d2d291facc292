// Register-file writes: the bytes stored period by period, the shape left in
// the register file, the checks rule by rule in their order, the capacity
// check under each half of the tensor register file, and the forms.
#include "tu/fetch_unit/register_file_write.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/shapes/buffer_rules.h"
#include "tests/support/json_tree.h"
#include "tests/tu/fetch_unit/fetch_unit_fixtures.h"

namespace npu::tu {
namespace {

using namespace fu_fixtures;
using isa::HalfKind;

// Stands for success in the expected columns, in a form that no error message here takes.
constexpr const char *kWritePassed = "<passed>";

std::string fu_status_text(const base::Status &status) {
  return status.has_value() ? kWritePassed : status.error().message();
}

template <class T>
std::string fu_result_text(const base::Result<T> &result) {
  // A failure is shown by its message and not by its debug form, so the tables can quote the
  // message as it reads.
  return result.has_value() ? base::debug_string(*result) : result.error().message();
}

WriteToRegisterFile fu_periodic(std::uint64_t rf_size, std::uint64_t flit_size,
                                std::uint64_t period, std::uint64_t valid) {
  // Starts from the valid fixture and replaces only the sizes and the period. Nothing is checked
  // here, so cases may ask for zero sizes or for more valid flits than the period has.
  WriteToRegisterFile write = fu_write();
  write.rf_size = rf_size;
  write.flit_size = flit_size;
  write.write_flits_per_period = period;
  write.write_valid_flits_per_period = valid;
  return write;
}

class RegisterFileWrite : public ::testing::Test {
 protected:
  // Sets the slice count and register-file size the expected texts rely on, for the lifetime of
  // one test.
  config::ScopedConfigOverride scope_{fu_config()};
};

TEST_F(RegisterFileWrite, WrittenBytesCountValidFlitsPerPeriod) {
  struct Case {
    const char *what;
    WriteToRegisterFile write;
    std::string expected;
  };
  // Only whole flits count, and a last, shorter period stores at most its valid flits. 640 / 64 is
  // 10 flits, or two periods of 4 and 2 left over: 2 x 3 + min(3, 2) = 8 flits, 512 bytes. 700
  // bytes still give 10 flits. With 5 valid flits per period of 4 the count is not capped: 2 x 5 +
  // min(5, 2) = 12 flits, 768 bytes, more than rf_size.
  const Case cases[] = {
      {"10 flits, 3 of every 4: 3 x 2 + min(3, 2)", fu_periodic(640, 64, 4, 3), "512"},
      {"9 flits: the last period stores its one flit", fu_periodic(576, 64, 4, 3), "448"},
      {"whole periods only", fu_periodic(512, 64, 4, 3), "384"},
      {"a partial flit is not received", fu_periodic(700, 64, 4, 3), "512"},
      {"more valid than period flits", fu_periodic(640, 64, 4, 5), "768"},
      {"a zero flit size", fu_periodic(640, 0, 4, 3), "flit_size of a register-file write is 0"},
      {"a zero period", fu_periodic(640, 64, 0, 3),
       "write_flits_per_period of a register-file write is 0"},
      {"an overflow", fu_periodic(18446744073709551615ULL, 1, 1, 2),
       "the written bytes of a register-file write overflow 64 bits"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fu_result_text(c.write.written_bytes()), c.expected) << c.what;
  }
}

TEST_F(RegisterFileWrite, OutputShapeDenseOrWrittenElements) {
  // Of the two flits in the period one is valid, so 64 bytes are stored, which is 16 Float32
  // elements.
  WriteToRegisterFile sparse = fu_periodic(128, 64, 2, 2);
  sparse.write_valid_flits_per_period = 1;
  WriteToRegisterFile offset = fu_periodic(128, 64, 2, 2);
  // Every flit is valid here, so the offset alone is what stops the write from keeping the source
  // shape.
  offset.data_offset = 64;
  WriteToRegisterFile int4 = fu_periodic(128, 64, 2, 1);
  // The same 64 stored bytes hold 128 elements of 4 bits, and the tail alignment, one flit in
  // elements, grows from 16 to 128 with them.
  int4.element_type = ir_common::ElementType(ir_common::ElementKind::RawInt4);
  // Two flits of 6 bytes with one valid store 6 bytes, which is one and a half Float32 elements.
  WriteToRegisterFile odd_bytes = fu_periodic(12, 6, 2, 1);
  // A source slice of 2^32 x 2^32 elements, whose wrapped count of 0 any rf_size would cover.
  WriteToRegisterFile huge_source = fu_periodic(128, 64, 2, 2);
  huge_source.source_shape.shape.at(ir_common::AxisClass::InSlice) = {
      fn_fixtures::fn_axis("C", 1, std::uint64_t{1} << 32),
      fn_fixtures::fn_axis("X", 1, std::uint64_t{1} << 32)};
  WriteToRegisterFile unconvertible = fu_write();
  unconvertible.source_shape = fn_fixtures::fn_shape({fn_fixtures::fn_axis("P", 1, 4)}, {});
  struct Case {
    const char *what;
    WriteToRegisterFile write;
    std::string expected;
  };
  // The source axes survive only when nothing is skipped: all flits valid, no data offset, and an
  // rf_size that covers the slice. The dense row keeps C_1=2, X_1=8, 16 elements, although its 128
  // bytes could hold 32. In the other shapes a single unnamed axis holds the stored count, which
  // is 0 when rf_size is below one flit.
  const Case cases[] = {
      {"dense: the source shape", fu_periodic(128, 64, 2, 2),
       "[] | [P_1=8] | [] | [C_1=2, X_1=8](16)"},
      {"one valid flit less: the 16 written elements", sparse, "[] | [P_1=8] | [] | [None=16](16)"},
      {"a data offset", offset, "[] | [P_1=8] | [] | [None=32](16)"},
      {"an rf_size below the slice", fu_periodic(8, 64, 1, 1), "[] | [P_1=8] | [] | [None=0](16)"},
      {"4-bit elements", int4, "[] | [P_1=8] | [] | [None=128](128)"},
      {"6 bytes of Float32", odd_bytes,
       "the written bytes of 6B is no whole number of Float32 elements"},
      {"a source slice beyond 64 bits is not written densely", huge_source,
       "[] | [P_1=8] | [] | [None=32](16)"},
      {"an unconvertible source", unconvertible,
       "invalid partitioning shape volume: self.partitioning_volume() (4) != "
       "config::global_config().num_slices() (8)"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fu_result_text(c.write.output_shape()), c.expected) << c.what;
  }
}

TEST_F(RegisterFileWrite, ChecksInOrder) {
  auto with = [](RegisterFileType type, std::uint64_t rf_offset) {
    WriteToRegisterFile write = fu_write();
    write.register_file_type = type;
    write.rf_offset = rf_offset;
    return write;
  };
  auto flits = [](WriteToRegisterFile write, std::uint64_t period, std::uint64_t valid) {
    write.write_flits_per_period = period;
    write.write_valid_flits_per_period = valid;
    return write;
  };
  const RegisterFileType trf = RegisterFileType::TensorRegisterFile;
  const RegisterFileType vrf = RegisterFileType::VectorRegisterFile;
  const RegisterFileType mock = RegisterFileType::MockTensorRegisterFile;
  WriteToRegisterFile unconvertible = fu_write();
  // A second broken rule, 16 % 32, shows that the source shape is converted before the offset is
  // looked at.
  unconvertible.rf_offset = 16;
  unconvertible.source_shape = fn_fixtures::fn_shape({fn_fixtures::fn_axis("P", 1, 4)}, {});
  WriteToRegisterFile ragged = fu_write();
  // 96 bytes is one and a half times the network width of 64.
  ragged.rf_size = 96;
  WriteToRegisterFile misaligned_tail = fu_write();
  // The tail must be aligned to one flit in elements: 64 bytes of Float32 make 16, not 8.
  misaligned_tail.source_shape.tail_alignment = 8;
  WriteToRegisterFile odd_flit = with(mock, 0);
  // 6 bytes hold no whole number of 4-byte elements, so the flit cannot be turned into a tail
  // alignment to compare with.
  odd_flit.flit_size = 6;
  WriteToRegisterFile zero_flit = with(trf, 0);
  zero_flit.flit_size = 0;
  struct Case {
    const char *what;
    WriteToRegisterFile write;
    std::string expected;
  };
  // The rules differ by file type. TRF and mock offsets go by the MAC row of 32, VRF offsets by
  // 64, which is why 32 fails only for the VRF. Capacity is rf_offset plus written bytes: 4032 +
  // 64 = 4096 fits, 4064 + 64 = 4128 does not, and the mock file has no such limit in check(). The
  // overflow row uses 2^64 - 32, a multiple of 32, so that it gets past the alignment rule. More
  // valid flits than the period has are refused for TRF and mock but accepted for the VRF.
  const Case cases[] = {
      {"every rule met", fu_write(), kWritePassed},
      {"the source converts first", unconvertible,
       "invalid partitioning shape volume: self.partitioning_volume() (4) != "
       "config::global_config().num_slices() (8)"},
      {"TRF offset off a MAC row", with(trf, 16), "rf_offset 16 % mac_width 32 == 0"},
      {"TRF filled to its end", with(trf, 4032), kWritePassed},
      {"TRF past its end", with(trf, 4064), "insufficient register file: required 4128"},
      {"TRF required overflows", with(trf, 18446744073709551584ULL),
       "the register file required, 18446744073709551584 + 64, overflows 64 bits"},
      {"TRF with a zero flit size", zero_flit, "flit_size of a register-file write is 0"},
      {"TRF valid flits above the period", flits(fu_write(), 1, 2),
       "write_valid_flits_per_period 2 <= write_flits_per_period 1"},
      {"VRF offset off the processing width", with(vrf, 32),
       "rf_offset 32 % ve_processing_width 64 == 0"},
      {"VRF filled to its end", with(vrf, 4032), kWritePassed},
      {"VRF past its end", with(vrf, 4096), "insufficient register file: required 4160"},
      {"VRF valid flits above the period", flits(with(vrf, 0), 1, 2), kWritePassed},
      {"mock TRF has no capacity", with(mock, std::uint64_t{1} << 40), kWritePassed},
      {"mock TRF offset off a MAC row", with(mock, 48), "rf_offset 48 % mac_width 32 == 0"},
      {"mock TRF valid flits above the period", flits(with(mock, 0), 2, 3),
       "write_valid_flits_per_period 3 <= write_flits_per_period 2"},
      {"rf_size off the network width", ragged, "rf_size 96 % fetch_network_width 64 == 0"},
      {"tail alignment not a flit", misaligned_tail,
       "invalid tail shape alignment: input_shape.tail_shape_alignment() (8) != "
       "self.element_type.codegen_length_from_bytes(self.flit_size) (16)"},
      {"a flit of no whole element", odd_flit,
       "flit_size of 6B is no whole number of Float32 elements"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(fu_status_text(c.write.check()), c.expected) << c.what;
  }

  config::Config smaller = fu_config();
  smaller.register_file_size = 4095;
  // Nested inside the fixture's override and in force to the end of the test. The write that
  // filled the file exactly, 4032 + 64, now needs one byte too many.
  config::ScopedConfigOverride one_byte_less{smaller};
  EXPECT_EQ(fu_status_text(with(trf, 4032).check()), "insufficient register file: required 4096");
}

TEST_F(RegisterFileWrite, CapacityByHalfIgnoresTheFileType) {
  // 64 written bytes + 4 MAC rows x rf_offset.
  auto at = [](std::uint64_t rf_offset,
               RegisterFileType type = RegisterFileType::TensorRegisterFile) {
    WriteToRegisterFile write = fu_write();
    write.register_file_type = type;
    write.rf_offset = rf_offset;
    return write;
  };
  config::Config odd = fu_config();
  // An odd size makes the halves uneven to divide: 4097 / 2 is 2048 in integer division.
  odd.register_file_size = 4097;
  config::ScopedConfigOverride odd_size{odd};
  struct Case {
    const char *what;
    WriteToRegisterFile write;
    std::uint64_t mac_rows;
    HalfKind mode;
    std::string expected;
  };
  // The requirement is 64 + mac_rows x rf_offset. For the whole file 64 + 4 x 1008 = 4096 fits in
  // 4097 and 64 + 4 x 1009 = 4100 does not; for the first half 64 + 4 x 496 = 2048 fits and 497
  // gives 2052. In the last row 2^63 x 4 would wrap to 0 and seem to need only 64 bytes. Offsets
  // such as 1009 show that check_capacity() does not apply the alignment rule of check().
  const Case cases[] = {
      {"the whole file, at its end", at(1008), 4, HalfKind::Full, kWritePassed},
      {"the whole file, past it", at(1009), 4, HalfKind::Full,
       "insufficient register file: required 4100"},
      {"the first half rounds down", at(496), 4, HalfKind::FirstHalf, kWritePassed},
      {"past the first half", at(497), 4, HalfKind::FirstHalf,
       "insufficient register file: required 2052"},
      {"past the second half", at(497), 4, HalfKind::SecondHalf,
       "insufficient register file: required 2052"},
      {"a mock file is limited too", at(1009, RegisterFileType::MockTensorRegisterFile), 4,
       HalfKind::Full, "insufficient register file: required 4100"},
      {"a VRF write against the TRF", at(497, RegisterFileType::VectorRegisterFile), 4,
       HalfKind::SecondHalf, "insufficient register file: required 2052"},
      {"an overflowing product", at(4), std::uint64_t{1} << 63, HalfKind::Full,
       "the register file required, 64 + mac_rows x rf_offset, overflows 64 bits"},
  };
  for (const Case &c : cases) {
    // Unlike check(), this gives the mock and VRF writes the same limits as a TRF write, so the
    // file type in the record has no effect here.
    EXPECT_EQ(fu_status_text(c.write.check_capacity(c.mac_rows, c.mode)), c.expected) << c.what;
  }
}

TEST_F(RegisterFileWrite, NewBufferShapeAddsTheClusterPart) {
  ir_common::TaggedShape slices;
  slices.inner = {{ir_common::AxisTag::none(), 8}};
  ir_common::TaggedShape tail;
  // The tail of 3 elements is not rounded up to the alignment of 4; the shape carries the two
  // separately, as 3 and (4).
  tail.inner = {{ir_common::AxisTag::none(), 3}};
  EXPECT_EQ(fu_result_text(ir_common::new_buffer_shape(slices, {}, tail, 4)),
            "[] | [None=8] | [] | [None=3](4)");
  config::Config two_clusters = fu_config();
  // With more than one cluster, a cluster_dummy axis is put in front without the caller passing
  // one.
  two_clusters.num_clusters = 2;
  config::ScopedConfigOverride scope{two_clusters};
  EXPECT_EQ(fu_result_text(ir_common::new_buffer_shape(slices, {}, tail, 4)),
            "[cluster_dummy_1=2] | [None=8] | [] | [None=3](4)");
  // Two clusters of 4 slices make 8 in total, but the cluster axis is not counted: the
  // partitioning volume stays 4 and is refused against 8.
  slices.inner[0].size = 4;
  auto refused = ir_common::new_buffer_shape(slices, {}, tail, 4);
  ASSERT_FALSE(refused.has_value());
  // The chain runs from the outer context, the shape that was being built, to the cause, so both
  // the order and the number of entries are pinned.
  EXPECT_EQ(refused.error().chain(),
            (std::vector<std::string>{"[cluster_dummy_1=2] | [None=4] | [] | [None=3](4)",
                                      "invalid partitioning shape volume: "
                                      "self.partitioning_volume() (4) != "
                                      "config::global_config().num_slices() (8)"}));
}

TEST_F(RegisterFileWrite, Forms) {
  // The debug form shows the derived output_shape and leaves out flit_size, which the stored form
  // does carry.
  EXPECT_EQ(
      base::debug_string(fu_write()),
      "WriteToRegisterFile { register_file_type: TensorRegisterFile, input_shape: "
      "[Partitioning: [P_4=2, P_1=4] | InSlice: [C_1=2, <fn_packet>[X_1=8]=8<fn_packet>]] (16), "
      "output_shape: [] | [P_1=8] | [] | [C_1=2, X_1=8](16), element_type: Float32, "
      "data_offset: 0, rf_offset: 0, rf_size: 64, write_flits_per_period: 1, "
      "write_valid_flits_per_period: 1, interleaving_flit_count: 0 }");
  // A debug form must still print for a record whose shape cannot be computed, so the error takes
  // the place of the shape. One valid flit of two keeps the write from being dense, so the written
  // bytes are needed and the zero flit size is met.
  WriteToRegisterFile broken = fu_periodic(128, 0, 2, 1);
  EXPECT_NE(base::debug_string(broken).find(
                "output_shape: <error: flit_size of a register-file write is 0>, element_type"),
            std::string::npos)
      << base::debug_string(broken);

  const InsufficientRegisterFile error{4100};
  EXPECT_EQ(error.to_string(), "insufficient register file: required 4100");
  EXPECT_EQ(fmt::format("{}", error), "insufficient register file: required 4100");
  EXPECT_EQ(base::debug_string(error), "InsufficientRegisterFile { required: 4100 }");
  EXPECT_EQ(base::debug_string(RegisterFileType::MockTensorRegisterFile), "MockTensorRegisterFile");
}

TEST_F(RegisterFileWrite, StoredForm) {
  using ::npu::testing::JsonTree;
  struct Case {
    const char *text;
    std::string expected;
  };
  // A file type reads from its bare name or from an object with that name as its key; null is
  // enough as content.
  const Case cases[] = {
      {R"("VectorRegisterFile")", "VectorRegisterFile"},
      {R"({"MockTensorRegisterFile": null})", "MockTensorRegisterFile"},
      {R"("Vrf")", "UnknownEnumVariant"},
      {R"(1)", "InvalidValue(\"enum variant\")"},
  };
  for (const Case &c : cases) {
    auto document = base::parse_json_text(c.text).value();
    auto read = base::from_value<RegisterFileType>(document);
    EXPECT_EQ(read.has_value() ? base::debug_string(*read) : base::debug_string(read.error()),
              c.expected)
        << c.text;
  }

  // The numeric fields all get different values, so two fields swapped in writing or reading would
  // show. An rf_offset of 96 is no multiple of 64, which check() refuses for the VRF, yet the
  // record reads: reading does not apply those rules.
  for (RegisterFileType type :
       {RegisterFileType::TensorRegisterFile, RegisterFileType::VectorRegisterFile,
        RegisterFileType::MockTensorRegisterFile}) {
    WriteToRegisterFile write = fu_periodic(640, 64, 4, 3);
    write.register_file_type = type;
    write.data_offset = 8;
    write.rf_offset = 96;
    write.interleaving_flit_count = 2;
    const std::string text = base::to_json_string(write);
    auto read = base::from_value<WriteToRegisterFile>(base::parse_json_text(text).value());
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_EQ(*read, write);
    EXPECT_EQ(base::to_json_string(*read), text);
  }
  // Pins the order of the trailing keys, with flit_size closing the object, so moving a field
  // changes the stored form and fails here.
  EXPECT_NE(
      base::to_json_string(fu_write())
          .find(R"("data_offset":0,"rf_offset":0,"rf_size":64,"write_flits_per_period":1,)"
                R"("write_valid_flits_per_period":1,"interleaving_flit_count":0,"flit_size":64})"),
      std::string::npos);
  JsonTree tree = JsonTree::parse(base::to_json_string(fu_write()));
  // flit_size has no default when it is missing, although the debug form never shows it.
  tree.erase("flit_size");
  auto missing = base::from_value<WriteToRegisterFile>(::npu::testing::document_of(tree));
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(base::debug_string(missing.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"flit_size\", error: "
            "MissingField }] })");
}

}  // namespace
}  // namespace npu::tu
