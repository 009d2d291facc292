// Responses are read by the protocol's rules, and anything malformed fails instead of being
// half-read.

#include <gtest/gtest.h>

#include "bridge/codec.h"
#include "tests/bridge/wire_bytes.h"

namespace npu::bridge {
namespace {

using protocol::CompileErrorValue;
using protocol::CompileResponse;
using protocol::CompilerOutput;
using protocol::GetVersionResponse;
using testing::hex_bytes;
using testing::joined;

CompileResponse with_output(CompilerOutput output) { return CompileResponse{std::move(output)}; }

TEST(DecodeCompileResponseTest, AcceptedBodies) {
  CompilerOutput one_two;
  one_two.inputs = {1, 2};
  CompilerOutput fresh;
  fresh.outputs = {5};
  CompilerOutput merged;
  merged.output = {0xBB};
  merged.number_of_models = 2;
  merged.inputs = {1, 2};
  CompilerOutput low_bits;
  low_bits.number_of_models = 0xFFFFFFFFu;

  const std::pair<const char*, CompileResponse> cases[] = {
      {"", CompileResponse{}},
      {"10 07", CompileResponse{CompileErrorValue{7}}},
      {"1A 04 1A 02 01 02", with_output(one_two)},
      {"1A 04 18 01 18 02", with_output(one_two)},
      // compiler_output, then error 3: the error replaces it.
      {"1A 02 18 01 10 03", CompileResponse{CompileErrorValue{3}}},
      // error, then compiler_output: the output starts from nothing.
      {"10 03 1A 02 20 05", with_output(fresh)},
      // ... also when the replaced output had bytes.
      {"1A 03 0A 01 AA 10 03 1A 02 20 05", with_output(fresh)},
      // Two outputs merge: last bytes and count, appended lists.
      {"1A 07 0A 01 AA 10 01 18 01 1A 05 0A 01 BB 10 02 1A 03 1A 01 02", with_output(merged)},
      // An error value beyond the known kinds is kept as sent.
      {"10 28", CompileResponse{CompileErrorValue{40}}},
      // A 32-bit field keeps the low 32 bits of the varint.
      {"1A 0B 10 FF FF FF FF FF FF FF FF FF 01", with_output(low_bits)},
      // Unknown fields of every wire type, field 1 included, and a group holding a field;
      // compile_summary is read and dropped.
      {"08 05 0D 01 02 03 04 09 01 02 03 04 05 06 07 08 22 00 "
       "2B 08 01 2C 1A 03 2A 01 00",
       with_output(CompilerOutput{})},
  };
  for (const auto& [body, expected] : cases) {
    // From a span, copying the output, and from an owned body, moving it.
    const std::vector<std::uint8_t> bytes = hex_bytes(body);
    auto decoded = decode_compile_response(std::span<const std::uint8_t>(bytes));
    ASSERT_TRUE(decoded) << body << ": " << decoded.error().reason;
    EXPECT_EQ(*decoded, expected) << body;
    auto moved = decode_compile_response(hex_bytes(body));
    ASSERT_TRUE(moved) << body << ": " << moved.error().reason;
    EXPECT_EQ(*moved, expected) << body;
  }
}

TEST(DecodeGetVersionResponseTest, AcceptedBodies) {
  const std::pair<const char*, GetVersionResponse> cases[] = {
      {"", GetVersionResponse{}},
      {"0A 01 31 12 01 61 1A 01 62", GetVersionResponse{"1", "a", "b"}},
      // Field 9 is not ours; the last version wins.
      {"4A 02 00 00 0A 01 31 0A 02 C3 A9", GetVersionResponse{"\xC3\xA9", "", ""}},
  };
  for (const auto& [body, expected] : cases) {
    auto decoded = decode_get_version_response(hex_bytes(body));
    ASSERT_TRUE(decoded) << body << ": " << decoded.error().reason;
    EXPECT_EQ(*decoded, expected) << body;
  }
}

// `levels` groups of field 9 inside each other, as an unknown field.
std::vector<std::uint8_t> nested_groups(int levels) {
  std::vector<std::uint8_t> body;
  for (int i = 0; i < levels; ++i) body.push_back(0x4B);
  for (int i = 0; i < levels; ++i) body.push_back(0x4C);
  return body;
}

TEST(DecodeResponseTest, MalformedBodiesFail) {
  const char* compile_bodies[] = {
      "1A 02 12 00",              // number_of_models with the length-delimited wire type
      "12 00",                    // error with the length-delimited wire type
      "1A 02 0D 00",              // output with the 32-bit wire type
      "18 03",                    // compiler_output as a varint
      "10",                       // truncated varint
      "10 80",                    // truncated varint
      "10 FF FF FF FF FF FF FF FF FF 7F",  // a varint beyond 64 bits
      "1A 05 18 01",              // a length beyond the data
      "1A 02 0A 05 00",           // a nested length beyond its message
      "1A 02 1A 01 80",           // a packed run ending inside a varint
      "00 01",                    // field number 0
      "1A 02 02 01",              // field number 0 inside the output
      "0E 00",                    // wire type 6
      "2C",                       // end of a group never started
      "2B 08 01",                 // a group never ended
      "2B 3C",                    // a group ended as another
  };
  for (const char* body : compile_bodies) {
    EXPECT_FALSE(decode_compile_response(hex_bytes(body))) << body;
  }
  const char* version_bodies[] = {
      "0A 02 C3 28",     // version not UTF-8
      "12 01 FF",        // git_revision not UTF-8
      "1A 03 ED A0 80",  // a surrogate in build_time
      "08 01",           // version as a varint
      "0A 03 31",        // cut short
  };
  for (const char* body : version_bodies) {
    EXPECT_FALSE(decode_get_version_response(hex_bytes(body))) << body;
  }
}

TEST(DecodeResponseTest, NestingStopsBeyondAHundredLevels) {
  EXPECT_TRUE(decode_get_version_response(nested_groups(100)));
  EXPECT_FALSE(decode_get_version_response(nested_groups(101)));
  // Inside the output, the output itself is one of the levels.
  auto in_output = [](int levels) {
    auto groups = nested_groups(levels);
    auto length = groups.size();
    std::vector<std::uint8_t> prefix = {0x1A, static_cast<std::uint8_t>(0x80 | (length & 0x7F)),
                                        static_cast<std::uint8_t>(length >> 7)};
    return joined({prefix, groups});
  };
  EXPECT_TRUE(decode_compile_response(in_output(99)));
  EXPECT_FALSE(decode_compile_response(in_output(100)));
  // Deep nesting is refused without running out of stack.
  EXPECT_FALSE(decode_get_version_response(nested_groups(100000)));
}

}  // namespace
}  // namespace npu::bridge
