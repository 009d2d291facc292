// Requests are written byte for byte as the compiler expects them.

#include <gtest/gtest.h>

#include <memory>

#include "bridge/codec.h"
#include "tests/bridge/wire_bytes.h"

namespace npu::bridge {
namespace {

using testing::hex_bytes;
using testing::joined;

// Config, log_path and working_dir stay unset, while verbose is always given a value. That is why
// the expected bodies below end in 28 00 or 28 01 even when a case says nothing about verbose.
protocol::Compile compile_of(const CompileOptions& options,
                             std::vector<std::vector<std::uint8_t>> models) {
  protocol::Compile compile;
  compile.options = options.options;
  compile.models.assign(models.begin(), models.end());
  compile.verbose = options.verbose;
  return compile;
}

std::vector<std::uint8_t> encoded_compile(const protocol::Compile& compile) {
  return encode_request(protocol::Request{compile});
}

TEST(EncodeRequestTest, WorkedExamples) {
  const std::vector<std::uint8_t> abc = {'a', 'b', 'c'};
  // 0A 03 is field 1 with three bytes, \"edf\"; 78 is field 15 as a varint (15 * 8 = 120 = 0x78),
  // enable_cache true.
  const auto options = hex_bytes("0A 03 65 64 66 78 01");
  const auto compile = joined({hex_bytes("0A 07"), options, hex_bytes("22 03 61 62 63 28 00")});
  // 2 + 7 bytes for the options, 2 + 3 for the model and 2 for verbose make 16, which is the 10 in
  // the envelope 12 10; those two bytes bring the request to 18.
  ASSERT_EQ(compile.size(), 16u);
  const auto request = joined({hex_bytes("12 10"), compile});

  const auto encoded = encoded_compile(compile_of(CompileOptions{}, {abc}));
  EXPECT_EQ(encoded, request);
  EXPECT_EQ(encoded.size(), 18u);
  // The result has no spare room: its size is worked out before the bytes are written, not grown
  // into.
  EXPECT_EQ(encoded.capacity(), encoded.size());

  const auto get_version = encode_request(protocol::Request{protocol::GetVersion{}});
  // An empty message is still written, as key and length 0, while a Request with nothing chosen
  // gives no bytes at all.
  EXPECT_EQ(get_version, hex_bytes("0A 00"));
  EXPECT_EQ(get_version.capacity(), 2u);
  EXPECT_TRUE(encode_request(protocol::Request{}).empty());
}

// The request envelope and the Compile key around a Compile body.
std::vector<std::uint8_t> framed_compile(std::vector<std::uint8_t> body) {
  // The length is written as one byte, which is a valid varint up to 127; a longer body would need
  // a second byte. The longest body below has 26.
  return joined({hex_bytes("12"), {static_cast<std::uint8_t>(body.size())}, body});
}

TEST(EncodeRequestTest, CompileFields) {
  CompileOptions no_cache;
  no_cache.options.enable_cache = false;

  CompileOptions verbose;
  verbose.verbose = true;

  // The fields are assigned out of order on purpose of the check: the bytes must follow the field
  // numbers, config 2, log_path 3, model 4, verbose 5, working_dir 6.
  protocol::Compile everything = compile_of(CompileOptions{}, {{0x01}});
  everything.config = "a: 1";
  everything.log_path = "l";
  everything.working_dir = "w";

  struct Case {
    const char* name;
    protocol::Compile compile;
    std::vector<std::uint8_t> body;
  };
  const Case cases[] = {
      {"enable_cache false", compile_of(no_cache, {}),
       hex_bytes("0A 07 0A 03 65 64 66 78 00 28 00")},
      {"verbose true", compile_of(verbose, {}), hex_bytes("0A 07 0A 03 65 64 66 78 01 28 01")},
      {"two models in order", compile_of(CompileOptions{}, {{0x05}, {}}),
       hex_bytes("0A 07 0A 03 65 64 66 78 01 22 01 05 22 00 28 00")},
      {"optional texts in field order", everything,
       hex_bytes("0A 07 0A 03 65 64 66 78 01 12 04 61 3A 20 31 1A 01 6C 22 01 01 28 00 32 01 77")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encoded_compile(c.compile), framed_compile(c.body)) << c.name;
  }
}

// Written as runs, a request has the same bytes; large models are referenced, not copied.
TEST(EncodeRequestTest, RunsJoinToTheEncodingAndReferenceLargeModels) {
  // The same buffer is added twice, between models of one or two bytes, so the runs have to
  // alternate between referenced and small pieces without losing the order.
  auto large = std::make_shared<const std::vector<std::uint8_t>>(5000, 0x5a);
  protocol::Compile compile = compile_of(CompileOptions{}, {{0x01, 0x02}});
  compile.models.emplace_back(large);
  compile.models.emplace_back(std::vector<std::uint8_t>{0x03});
  compile.models.emplace_back(large);
  compile.config = "a: 1";
  const protocol::Request request{compile};

  const EncodedRequest runs = encode_request_runs(request);
  std::vector<std::uint8_t> written;
  int referencing = 0;
  for (std::span<const std::uint8_t> run : runs.runs()) {
    written.insert(written.end(), run.begin(), run.end());
    // A run that begins at the buffer's own address was not copied; one is expected for each of
    // the two uses.
    if (run.data() == large->data()) ++referencing;
  }
  EXPECT_EQ(written, encode_request(request));
  EXPECT_EQ(runs.size(), written.size());
  EXPECT_EQ(referencing, 2);
}

// Options alone, as the body of Compile field 1 with nothing else set.
std::vector<std::uint8_t> encoded_options(const protocol::Options& options) {
  // Built directly and not through compile_of(), which would set verbose and put 28 00 after the
  // options.
  protocol::Compile compile;
  compile.options = options;
  auto bytes = encoded_compile(compile);
  // 12 <len> 0A <len> <options>
  return std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end());
}

TEST(EncodeRequestTest, OptionsFieldsOfEveryType) {
  protocol::Options none;

  protocol::Options choices;
  choices.choice_16_to_18 = protocol::ChoiceFirst{};
  choices.choice_19_to_21 = protocol::ChoiceSecond{};

  protocol::Options text_choice;
  text_choice.choice_16_to_18 = std::string("t");
  text_choice.choice_19_to_21 = std::string("");

  protocol::Options numbers;
  // 300 becomes AC 02 (44 + 2 * 128), and the -1 below takes ten bytes, since a negative number is
  // extended to 64 bits before it is written as a varint.
  numbers.number_4 = 300;
  numbers.number_11 = -1;
  numbers.flag_5 = false;

  protocol::Options named;
  named.graph_path = "g";
  named.target_npu = "corvane";
  named.text_23 = "z";

  // From field 16 on a key takes two bytes: 82 01 is 130 = 16 * 8 + 2. The alternative held picks
  // the field: ChoiceFirst goes to 16, ChoiceSecond to 20, and the texts to 18 and 21. The empty
  // text is still written, as AA 01 00.
  const std::pair<protocol::Options, const char*> cases[] = {
      {none, ""},
      {choices, "82 01 00 A2 01 00"},
      {text_choice, "92 01 01 74 AA 01 00"},
      {numbers, "20 AC 02 28 00 58 FF FF FF FF FF FF FF FF FF 01"},
      {named, "12 01 67 3A 07 63 6F 72 76 61 6E 65 BA 01 01 7A"},
  };
  for (const auto& [options, bytes] : cases) {
    EXPECT_EQ(encoded_options(options), hex_bytes(bytes)) << bytes;
  }
}

}  // namespace
}  // namespace npu::bridge
