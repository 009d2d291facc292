// The checks of the register-file stores. StoVrf: the fetch network's check first, then the
// register-file capacity, whole fetch-network transfers and the flit alignment of the network's
// output. StoTrf: the sub context first, then the sequencer's 8-bit counters and, on corvane, the
// contiguous whole-flit read, then the load's own check.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ir/ops/command/store_commands.h"
#include "tests/ir/ops/command/command_fixtures.h"
#include "tests/tu/fetch/fetch_fixtures.h"
#include "tests/tu/trf/trf_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;

// Reduces a status to the word passes or to its message, which lets one string comparison cover
// both outcomes in the tables for the two register-file stores. A case starts from a passing
// command and configuration, edits either or both, and only then installs the configuration and
// runs verify. Cases that break several rules at once fix the order in which they are reported.
// Where the outcome belongs to a nested check, the expected text is obtained by calling that check
// directly.
std::string failure_text(const base::Status& status) {
  return status.has_value() ? std::string("passes") : status.error().message();
}

// 32-byte SRAM words and 32-byte fetch-network transfers, a 1024-byte vector register file (4096
// bytes for a store), corvane.
config::Config sto_vrf_config() {
  config::Config config = command_fixtures::command_config();
  config.architecture_id = 1;
  config.sram_access_width = 32;
  config.fetch_network_width = 32;
  config.ve_register_file_size = 1024;
  return config;
}

// Four rows of Int8 from address 0 in the sub context, its network's output one 32-byte flit
// wide.
CommandStoVrf sto_vrf_command() {
  CommandStoVrf command = command_fixtures::sto_vrf();
  command.vrf_address = {UInt30{0}};
  // Four rows of 32 bytes make 128 bytes, which is well inside the 4096 available and a whole
  // number of 32-byte transfers.
  command.write_row_count = 4;
  command.fn_output_shape.tail_alignment = 32;
  return command;
}

// The edit may change the configuration too, because the rules weigh the command against the
// configured widths and register-file size.
struct StoVrfCase {
  std::string name;
  std::function<void(CommandStoVrf&, config::Config&)> edit;
  // "passes" or the message of the first failure.
  std::string result;
};

TEST(CommandStoVrf, VerifyTable) {
  // The first number is the alignment found and the second the one needed, both in elements. The
  // text is a string built at run time, which is why the calls wrap it in fmt::runtime.
  const std::string tail_message =
      "invalid tail shape alignment: input_tail_alignment ({}) != "
      "self.vrf_element_type.codegen_length_from_bytes(self.flit_size()) ({})";
  const std::vector<StoVrfCase> cases = {
      {"the fixture", [](CommandStoVrf&, config::Config&) {}, "passes"},
      {"required equals the register file",
       [](CommandStoVrf& c, config::Config&) {
         // The address counts words of 32 bytes, so 64 words and 64 rows need 2048 + 2048 = 4096
         // bytes, exactly what is available. One more row needs 4128 and fails.
         c.vrf_address = {UInt30{64}};
         c.write_row_count = 64;
       },
       "passes"},
      {"required one row past the register file",
       [](CommandStoVrf& c, config::Config&) {
         c.vrf_address = {UInt30{64}};
         c.write_row_count = 65;
       },
       "insufficient register file: required 4128"},
      {"required past a register file smaller by a byte",
       [](CommandStoVrf& c, config::Config& config) {
         c.vrf_address = {UInt30{64}};
         c.write_row_count = 64;
         // A store may use four times the configured size, so 1023 gives 4092 bytes, just short of
         // the 4096 required.
         config.ve_register_file_size = 1023;
       },
       "insufficient register file: required 4096"},
      {"required beyond 64 bits",
       [](CommandStoVrf& c, config::Config&) {
         c.vrf_address = {UInt30{1}};
         // The rows alone take 2^64 - 32 bytes and still fit in 64 bits; the 32 bytes before the
         // address bring the sum to 2^64. In the next case the product 2^59 x 32 overflows by
         // itself.
         c.write_row_count = (std::uint64_t{1} << 59) - 1;
       },
       "the register file required by vrf_address (1) x 32 + write_row_count "
       "(576460752303423487) x 32 overflows"},
      {"rows beyond 64 bits",
       [](CommandStoVrf& c, config::Config&) { c.write_row_count = std::uint64_t{1} << 59; },
       "the register file required by vrf_address (0) x 32 + write_row_count "
       "(576460752303423488) x 32 overflows"},
      {"no rows", [](CommandStoVrf& c, config::Config&) { c.write_row_count = 0; }, "passes"},
      {"a row short of a 64-byte transfer",
       [](CommandStoVrf& c, config::Config& config) {
         config.fetch_network_width = 64;
         c.write_row_count = 3;
         // The alignment follows the wider flit, so the transfer rule is the only one broken: 3
         // rows of 32 bytes are 96, no multiple of 64.
         c.fn_output_shape.tail_alignment = 64;
       },
       "rf_size 96 % fetch_network_width 64 == 0"},
      {"sub context, 32-element alignment",
       [](CommandStoVrf& c, config::Config&) { c.fn_output_shape.tail_alignment = 32; }, "passes"},
      {"sub context, 64-element alignment",
       [](CommandStoVrf& c, config::Config&) { c.fn_output_shape.tail_alignment = 64; },
       fmt::format(fmt::runtime(tail_message), 64, 32)},
      {"dual-channel main context, 64-element alignment",
       [](CommandStoVrf& c, config::Config&) {
         // The dual-channel main context doubles the flit to 64 bytes, or 64 elements of Int8. The
         // next case keeps the fixture's 32 and is refused for that reason.
         c.execution_context = tu::ExecutionContext::main(true);
         c.fn_output_shape.tail_alignment = 64;
       },
       "passes"},
      {"dual-channel main context, 32-element alignment",
       [](CommandStoVrf& c, config::Config&) {
         c.execution_context = tu::ExecutionContext::main(true);
       },
       fmt::format(fmt::runtime(tail_message), 32, 64)},
      {"single-channel main context, 32-element alignment",
       [](CommandStoVrf& c, config::Config&) {
         c.execution_context = tu::ExecutionContext::main(false);
       },
       "passes"},
      {"Float32 in the sub context needs 8",
       [](CommandStoVrf& c, config::Config&) {
         // A 32-byte flit holds 8 elements of 4 bytes, so the alignment of 32 that suits Int8 no
         // longer matches.
         c.vrf_element_type = ElementType(ElementKind::Float32);
       },
       fmt::format(fmt::runtime(tail_message), 32, 8)},
  };
  for (const StoVrfCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandStoVrf command = sto_vrf_command();
    config::Config config = sto_vrf_config();
    // The edit has to come before the override is created from the configuration, so that verify
    // runs under the edited values.
    c.edit(command, config);
    config::ScopedConfigOverride scope(config);
    EXPECT_EQ(failure_text(command.verify()), c.result);
  }
}

TEST(CommandStoVrf, TheNetworkCheckComesFirst) {
  config::ScopedConfigOverride scope(sto_vrf_config());
  CommandStoVrf command = sto_vrf_command();
  command.fetch_network.packet_volume = 3;
  // 1000 rows need 32000 bytes and would exceed the register file, so getting the network's
  // message proves that its check runs before the capacity check.
  command.write_row_count = 1000;
  const base::Status network = command.fetch_network.check_broadcast();
  ASSERT_FALSE(network.has_value());
  EXPECT_EQ(failure_text(command.verify()), network.error().message());
}

// 32-byte SRAM words, 64-byte fetch-network transfers (two words a flit); corvane unless a case
// says otherwise.
config::Config sto_trf_config() {
  config::Config config = tu::trf_fixtures::trf_load_config();
  config.architecture_id = 1;
  return config;
}

// The register-file load fixture in the sub context: 16 Float32 elements a packet, two words.
CommandStoTrf sto_trf_command() {
  return {tu::trf_fixtures::trf_load({}, 0, tu::ExecutionContext::sub())};
}

// Returns a reference into the command, so that edits made through it reach the command itself; it
// must not outlive that command.
tu::Sequencer& sto_trf_sequencer(CommandStoTrf& command) {
  return command.load_tensor_register_file.load_register_file.fetch_sequencer.sequencer;
}

tu::FetchNetwork& sto_trf_network(CommandStoTrf& command) {
  return command.load_tensor_register_file.load_register_file.fetch_network;
}

// Replaces the whole list of axes, given from outermost to innermost, so a case must name every
// axis it wants to keep.
void set_projection(CommandStoTrf& command, std::vector<ir_common::TagSizeStride> axes) {
  sto_trf_sequencer(command).projection.axes = std::move(axes);
}

using tu::fetch_fixtures::fx_axis;

struct StoTrfCase {
  std::string name;
  std::function<void(CommandStoTrf&, config::Config&)> edit;
  // "passes", the message of the first failure, or kLoadCheck: the load's own check decides.
  std::string result;
};
// A marker and not a message: the loop recognises it by its content and puts the result of the
// load's own check in its place.
constexpr const char* kLoadCheck = "the load's check";

TEST(CommandStoTrf, VerifyTable) {
  const auto misaligned_load = [](CommandStoTrf& c) {
    c.load_tensor_register_file.load_register_file.write_to_rf.rf_size = 100;
  };
  const auto dim0_chunks = [](std::uint64_t chunk) {
    return tu::BroadcastKind{tu::broadcast_kind::Dim0Broadcast{8, 2, chunk, std::nullopt}};
  };
  // A 64-byte flit holds 16 elements of Float32, so a packet of 4080 elements is 255 flits and
  // fits an 8-bit counter, while 4096 gives 256 and does not. The dim-0 chunk meets the same limit
  // at 255 and 256. A packet of 8 elements is 32 bytes, a single SRAM word and only half a flit.
  const std::vector<StoTrfCase> cases = {
      {"the fixture", [](CommandStoTrf&, config::Config&) {}, "passes"},
      {"main context before anything else",
       [](CommandStoTrf& c, config::Config&) {
         c.load_tensor_register_file.execution_context = tu::ExecutionContext::main(false);
         // The network and the projection are broken too, so the message about the context shows
         // that the context is tested ahead of them.
         sto_trf_network(c).packet_volume = 3;
         set_projection(c, {fx_axis("B", 4, 16), fx_axis("X", 8, 1)});
       },
       "StoTrf (short instruction) should run on sub context"},
      {"leading unit axis ignored",
       [](CommandStoTrf& c, config::Config&) {
         // An axis of size 1 is never stepped along, so its stride of 99 leaves no gap. The other
         // two axes are contiguous: X covers 8 elements, and B moves by 8.
         set_projection(c, {fx_axis("A", 1, 99), fx_axis("B", 4, 8), fx_axis("X", 8, 1)});
       },
       "passes"},
      {"gap between axes",
       [](CommandStoTrf& c, config::Config&) {
         // X covers 8 elements but B moves by 16, which skips 8 elements between rows and breaks
         // the contiguous read.
         set_projection(c, {fx_axis("B", 4, 16), fx_axis("X", 8, 1)});
       },
       "StoTrf cannot set fetch sequencer"},
      {"gap between axes on corvane-s reaches the load's check",
       [&](CommandStoTrf& c, config::Config& config) {
         // With architecture_id 3 the same gap is no longer refused by the command, and the
         // outcome is left to the load.
         config.architecture_id = 3;
         set_projection(c, {fx_axis("B", 4, 16), fx_axis("X", 8, 1)});
         misaligned_load(c);
       },
       kLoadCheck},
      {"load's check after the command's rules",
       [&](CommandStoTrf& c, config::Config&) { misaligned_load(c); }, kLoadCheck},
      {"255 flits a packet",
       [](CommandStoTrf& c, config::Config&) { sto_trf_network(c).packet_volume = 4080; },
       kLoadCheck},
      {"256 flits a packet",
       [](CommandStoTrf& c, config::Config&) { sto_trf_network(c).packet_volume = 4096; },
       "Invalid flits per packet size"},
      {"255 packets a dim-0 chunk",
       [&](CommandStoTrf& c, config::Config&) {
         sto_trf_network(c).broadcast_kind = dim0_chunks(255);
       },
       kLoadCheck},
      {"256 packets a dim-0 chunk",
       [&](CommandStoTrf& c, config::Config&) {
         sto_trf_network(c).broadcast_kind = dim0_chunks(256);
       },
       "Invalid dim0 chunk size"},
      {"one word a packet on corvane",
       [](CommandStoTrf& c, config::Config&) { sto_trf_network(c).packet_volume = 8; },
       "StoTrf mac_row's volume in sram must be flit size"},
      {"one word a packet on corvane-s",
       [](CommandStoTrf& c, config::Config& config) {
         // The single-word packet is refused under architecture_id 1; under 3 the whole-flit rule
         // does not apply and the load decides.
         config.architecture_id = 3;
         sto_trf_network(c).packet_volume = 8;
       },
       kLoadCheck},
  };
  for (const StoTrfCase& c : cases) {
    SCOPED_TRACE(c.name);
    CommandStoTrf command = sto_trf_command();
    config::Config config = sto_trf_config();
    c.edit(command, config);
    config::ScopedConfigOverride scope(config);
    // Worked out after the edit and inside the override, so the load's check sees the same command
    // and configuration as verify does.
    const std::string expected =
        c.result == kLoadCheck ? failure_text(command.load_tensor_register_file.check()) : c.result;
    EXPECT_EQ(failure_text(command.verify()), expected);
  }
}

TEST(CommandStoTrf, AFailingWordCountIsPassedOn) {
  config::ScopedConfigOverride scope(sto_trf_config());
  CommandStoTrf command = sto_trf_command();
  // Three Float32 elements are 12 bytes, which do not fill a 32-byte word, so the packet has no
  // whole number of words.
  sto_trf_network(command).packet_volume = 3;
  const base::Result<std::uint64_t> words = command.load_tensor_register_file.words_per_packet();
  ASSERT_FALSE(words.has_value());
  // The word count fails as a Result rather than a Status, and verify has to hand on its message
  // unchanged.
  EXPECT_EQ(failure_text(command.verify()), words.error().message());
}

}  // namespace
}  // namespace npu::ir
