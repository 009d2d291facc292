// Tensor register-file loads: the row and interleaving alignment before the
// inner load's check, the capacity against the half of the register file a
// command uses, the fetch network's quantities, and the stored and printed
// forms.
#include "tu/trf/load_trf.h"

#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/tu/trf/trf_fixtures.h"

namespace npu::tu {
namespace {

using namespace trf_fixtures;
namespace bk = broadcast_kind;

constexpr const char *kTrfLoadPassed = "<passed>";

std::string trf_load_status(const base::Status &status) {
  return status.has_value() ? kTrfLoadPassed : status.error().message();
}

std::string trf_load_count(const base::Result<std::uint64_t> &count) {
  return count.has_value() ? std::to_string(*count) : count.error().message();
}

// A write of two 32-byte flits of which the first of every `period` is
// stored; the source aligned to such flits.
LoadTensorRegisterFile
trf_load_writing_one_flit_in(std::uint64_t period, std::uint64_t interleaving) {
  LoadTensorRegisterFile load = trf_load({}, interleaving);
  WriteToRegisterFile &write = load.load_register_file.write_to_rf;
  write.rf_size = 64;
  write.flit_size = 32;
  write.write_flits_per_period = period;
  write.write_valid_flits_per_period = 1;
  write.source_shape.tail_alignment = 8;
  return load;
}

LoadTensorRegisterFile
trf_load_sized(std::uint64_t rf_size,
               std::vector<ir_common::TagSize> rows = {}) {
  LoadTensorRegisterFile load = trf_load(std::move(rows));
  load.load_register_file.write_to_rf.rf_size = rf_size;
  return load;
}

class LoadTrfTest : public ::testing::Test {
protected:
  config::ScopedConfigOverride scope_{trf_load_config()};
};

TEST_F(LoadTrfTest, RowAlignmentComesFirst) {
  LoadTensorRegisterFile leftward = trf_load();
  leftward.load_register_file.fetch_network.broadcast_kind = {
      bk::Dim1Leftward{4, 2}};
  struct Case {
    const char *what;
    LoadTensorRegisterFile load;
    std::string expected;
  };
  const Case cases[] = {
      {"two transfers on one row", trf_load(), kTrfLoadPassed},
      {"one transfer on one row", trf_load_sized(64), kTrfLoadPassed},
      {"a transfer and a half", trf_load_sized(96), "mis-aligned rf_size"},
      {"one transfer over two rows", trf_load_sized(64, {trf_row("R", 2)}),
       "mis-aligned rf_size"},
      {"two transfers over two rows", trf_load_sized(128, {trf_row("R", 2)}),
       kTrfLoadPassed},
      {"no rows", trf_load_sized(128, {trf_row("R", 0)}),
       "the row alignment of a tensor register-file load is 0: mac_rows 0 x "
       "aligned "
       "fetch_network_width 64"},
      {"the inner load's error unchanged", leftward,
       "broadcast_kind Dim1Leftward { dim0_volume: 4, dim1_volume: 2 } is not "
       "supported for "
       "corvane"},
      {"the inner write's error unchanged", trf_load_sized(192),
       "data_offset 0 + rf_size 192 <= slice_size 128"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(trf_load_status(c.load.check()), c.expected) << c.what;
  }
}

TEST_F(LoadTrfTest, RowAlignmentUsesTheAlignedTransferWidth) {
  config::Config config = trf_load_config();
  config.sram_access_width = 48; // transfers of one 48-byte word
  config::ScopedConfigOverride words{config};
  EXPECT_EQ(trf_load_status(trf_load_sized(128).check()),
            "mis-aligned rf_size");
  EXPECT_EQ(trf_load_status(trf_load_sized(192).check()),
            "data_offset 0 + rf_size 192 <= slice_size 128");
  config.sram_access_width = 96; // wider than a transfer: nothing fits
  config::ScopedConfigOverride wide{config};
  EXPECT_EQ(trf_load_status(trf_load().check()),
            "the row alignment of a tensor register-file load is 0: mac_rows 1 "
            "x aligned "
            "fetch_network_width 0");
}

TEST_F(LoadTrfTest, InterleavingFitsTheFlitsOfEachChannel) {
  const ExecutionContext single = ExecutionContext::main(false);
  const ExecutionContext dual = ExecutionContext::main(true);
  const ExecutionContext sub = ExecutionContext::sub();
  const std::vector<ir_common::TagSize> two_rows = {trf_row("R", 2)};
  struct Case {
    const char *what;
    LoadTensorRegisterFile load;
    std::string expected;
  };
  // Two flits over two rows: one flit a row.
  const Case cases[] = {
      {"one flit a group on one channel", trf_load(two_rows, 1, single),
       kTrfLoadPassed},
      {"the sub context keeps its flits", trf_load(two_rows, 1, sub),
       kTrfLoadPassed},
      {"two channels halve the flits", trf_load(two_rows, 1, dual),
       "mis-aligned interleaving_flit_count"},
      {"groups larger than the flits", trf_load(two_rows, 2, single),
       "mis-aligned interleaving_flit_count"},
      {"two flits on one row for one channel", trf_load({}, 2, single),
       kTrfLoadPassed},
      {"two flits on one row for two channels", trf_load({}, 2, dual),
       "mis-aligned interleaving_flit_count"},
      {"no interleaving whatever is written",
       trf_load_writing_one_flit_in(2, 0), kTrfLoadPassed},
      {"half a flit a row", trf_load_writing_one_flit_in(2, 1),
       "32 bytes per mac row are no whole number of 64-byte fetch-network "
       "flits"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(trf_load_status(c.load.check()), c.expected) << c.what;
  }
}

TEST_F(LoadTrfTest, FlitsPerMacRow) {
  LoadTensorRegisterFile broken_write = trf_load();
  broken_write.load_register_file.write_to_rf.flit_size = 0;
  struct Case {
    const char *what;
    LoadTensorRegisterFile load;
    std::string expected;
  };
  const Case cases[] = {
      {"two flits on one row", trf_load(), "2"},
      {"two flits over two rows", trf_load({trf_row("R", 2)}), "1"},
      {"no rows", trf_load({trf_row("R", 0)}),
       "a tensor register-file load spread over 0 mac rows"},
      {"an uneven split", trf_load({trf_row("R", 3)}),
       "the written bytes 128 do not split evenly over 3 mac rows"},
      {"part of a flit a row", trf_load({trf_row("R", 4)}),
       "32 bytes per mac row are no whole number of 64-byte fetch-network "
       "flits"},
      {"the write's failure", broken_write,
       "flit_size of a register-file write is 0"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(trf_load_count(c.load.flits_per_mac_row()), c.expected) << c.what;
  }
}

TEST_F(LoadTrfTest, CapacityAgainstTheCommandsHalf) {
  config::Config config = trf_load_config();
  config.register_file_size = 4097; // halves round down to 2048
  config::ScopedConfigOverride odd{config};
  // 128 written bytes + mac_rows x rf_offset.
  struct Case {
    std::uint64_t rows;
    std::uint64_t rf_offset;
    isa::HalfKind mode;
    std::string expected;
  };
  const Case cases[] = {
      {1, 1920, isa::HalfKind::FirstHalf, kTrfLoadPassed},
      {1, 1921, isa::HalfKind::FirstHalf,
       "insufficient register file: required 2049"},
      {1, 1921, isa::HalfKind::SecondHalf,
       "insufficient register file: required 2049"},
      {2, 960, isa::HalfKind::SecondHalf, kTrfLoadPassed},
      {2, 961, isa::HalfKind::FirstHalf,
       "insufficient register file: required 2050"},
      {1, 1921, isa::HalfKind::Full, kTrfLoadPassed},
      {1, 3969, isa::HalfKind::Full, kTrfLoadPassed},
      {1, 3970, isa::HalfKind::Full,
       "insufficient register file: required 4098"},
  };
  for (const Case &c : cases) {
    LoadTensorRegisterFile load =
        c.rows == 1 ? trf_load() : trf_load({trf_row("R", c.rows)});
    load.load_register_file.write_to_rf.rf_offset = c.rf_offset;
    EXPECT_EQ(trf_load_status(load.check_capacity(c.mode)), c.expected)
        << c.rows << " rows from " << c.rf_offset << " in "
        << base::debug_string(c.mode);
  }
}

TEST_F(LoadTrfTest, FetchNetworkQuantitiesAreTheNetworks) {
  LoadTensorRegisterFile chunked = trf_load();
  chunked.load_register_file.fetch_network =
      fn_fixtures::fn_network({bk::Dim0Broadcast{4, 2, 3, std::nullopt}}, 32);
  LoadTensorRegisterFile empty_packets = trf_load();
  empty_packets.load_register_file.fetch_network =
      fn_fixtures::fn_network({bk::Direct{}}, 0);
  for (const LoadTensorRegisterFile &load :
       {trf_load(), chunked, empty_packets}) {
    const FetchNetwork &network = load.load_register_file.fetch_network;
    EXPECT_EQ(trf_load_count(load.words_per_packet()),
              trf_load_count(network.words_per_packet()));
    EXPECT_EQ(trf_load_count(load.flits_per_packet()),
              trf_load_count(network.flits_per_packet()));
    EXPECT_EQ(trf_load_count(load.dim0_chunk_size()),
              trf_load_count(network.dim0_chunk_size()));
  }
  EXPECT_EQ(trf_load_count(trf_load().words_per_packet()), "2");
  EXPECT_EQ(trf_load_count(chunked.dim0_chunk_size()), "3");
  EXPECT_EQ(trf_load_count(empty_packets.words_per_packet()),
            "unsupported broadcast kind, words_per_packet = 0");
}

TEST_F(LoadTrfTest, StoredAndPrintedForms) {
  using ::npu::testing::JsonTree;
  const LoadTensorRegisterFile rows_on_sub =
      trf_load({trf_row("R", 2)}, 1, ExecutionContext::sub());
  for (const LoadTensorRegisterFile &load : {trf_load(), rows_on_sub}) {
    const std::string text = base::to_json_string(load);
    auto read = base::from_value<LoadTensorRegisterFile>(
        base::parse_json_text(text).value());
    ASSERT_TRUE(read.has_value()) << text << "\n"
                                  << base::debug_string(read.error());
    EXPECT_EQ(*read, load);
    EXPECT_EQ(base::to_json_string(*read), text);
  }
  EXPECT_TRUE(base::to_json_string(rows_on_sub)
                  .ends_with(R"(,"execution_context":"Sub"})"));

  const JsonTree stored = JsonTree::parse(base::to_json_string(rows_on_sub));
  JsonTree required;
  required["load_register_file"] = stored["load_register_file"];
  required["output_shape"] = stored["output_shape"];
  JsonTree nulls = required;
  nulls["mac_rows_axes"] = nullptr;
  nulls["execution_context"] = nullptr;
  LoadTensorRegisterFile defaults = rows_on_sub;
  defaults.mac_rows_axes.clear();
  defaults.execution_context = ExecutionContext::main(false);
  for (const JsonTree &tree : {required, nulls}) {
    auto read = base::from_value<LoadTensorRegisterFile>(
        ::npu::testing::document_of(tree));
    ASSERT_TRUE(read.has_value()) << tree.dump();
    EXPECT_EQ(*read, defaults);
    EXPECT_EQ(read->mac_rows(), 1U);
  }

  JsonTree broken = stored;
  broken.erase("output_shape");
  broken["execution_context"] = "Main";
  auto failed = base::from_value<LoadTensorRegisterFile>(
      ::npu::testing::document_of(broken));
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(base::debug_string(failed.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
            "\"output_shape\", "
            "error: MissingField }, NamedFieldError { field: "
            "\"execution_context\", error: "
            "MissingEnumVariantContent }] })");
  EXPECT_FALSE(base::from_value<LoadTensorRegisterFile>(
                   base::parse_json_text("[]").value())
                   .has_value());

  EXPECT_EQ(
      base::debug_string(rows_on_sub),
      "LoadTensorRegisterFile { load_register_file: " +
          base::debug_string(rows_on_sub.load_register_file) +
          ", output_shape: " + base::debug_string(rows_on_sub.output_shape) +
          ", mac_rows: 2, execution_context: Sub }");
}

} // namespace
} // namespace npu::tu
