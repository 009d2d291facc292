#pragma once
// The messages exchanged with the external compiler, as plain records: the request envelope with
// its two requests and the compile options (written by us), and the two responses (read by us).
// Field numbers, wire types and presence are the protocol's; codec.h writes and reads them.
// Every scalar of the request side has explicit presence: an absent optional is not written.
//
// Options fields 3 to 6, 8 to 14 and 16 to 23 have no meaning for us: they are carried, and
// written when present, under names that say only their number and type.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace npu::bridge::protocol {

// The bytes of one model in a request. Models run to hundreds of MiB, so a request shares the
// caller's bytes rather than holding a copy; two are equal when their contents are.
class ModelBytes {
 public:
  ModelBytes() = default;
  ModelBytes(std::vector<std::uint8_t> bytes)  // NOLINT(google-explicit-constructor)
      : bytes_(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes))) {}
  explicit ModelBytes(std::shared_ptr<const std::vector<std::uint8_t>> shared)
      : bytes_(std::move(shared)) {}

  std::span<const std::uint8_t> view() const {
    return bytes_ ? std::span<const std::uint8_t>(*bytes_) : std::span<const std::uint8_t>();
  }
  const std::uint8_t* begin() const { return view().data(); }
  const std::uint8_t* end() const { return begin() + view().size(); }
  std::size_t size() const { return view().size(); }

  bool operator==(const ModelBytes& other) const {
    return std::ranges::equal(view(), other.view());
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

struct GetVersion {
  bool operator==(const GetVersion&) const = default;
};

// The two empty-message variants of an Options oneof; the third variant is a string.
struct ChoiceFirst {
  bool operator==(const ChoiceFirst&) const = default;
};
struct ChoiceSecond {
  bool operator==(const ChoiceSecond&) const = default;
};
using OptionsChoice = std::variant<ChoiceFirst, ChoiceSecond, std::string>;

struct Options {
  std::optional<std::string> target_ir;          // 1: an IrKind name
  std::optional<std::string> graph_path;         // 2
  std::optional<std::string> text_3;             // 3
  std::optional<std::int64_t> number_4;          // 4
  std::optional<bool> flag_5;                    // 5
  std::optional<bool> flag_6;                    // 6
  std::optional<std::string> target_npu;         // 7
  std::optional<bool> flag_8;                    // 8
  std::optional<std::int64_t> number_9;          // 9
  std::optional<std::int64_t> number_10;         // 10
  std::optional<std::int64_t> number_11;         // 11
  std::optional<bool> flag_12;                   // 12
  std::optional<bool> flag_13;                   // 13
  std::optional<std::string> text_14;            // 14
  std::optional<bool> enable_cache;              // 15
  std::optional<OptionsChoice> choice_16_to_18;  // 16, 17 (empty messages), 18 (string)
  std::optional<OptionsChoice> choice_19_to_21;  // 19, 20 (empty messages), 21 (string)
  std::optional<std::string> text_22;            // 22
  std::optional<std::string> text_23;            // 23

  bool operator==(const Options&) const = default;
};

struct Compile {
  Options options;                         // 1, always written
  std::optional<std::string> config;       // 2: YAML text
  std::optional<std::string> log_path;     // 3
  std::vector<ModelBytes> models;          // 4, one entry each, in order
  std::optional<bool> verbose;             // 5
  std::optional<std::string> working_dir;  // 6

  bool operator==(const Compile&) const = default;
};

// The oneof `request`; monostate is "no variant set", which encodes to nothing.
struct Request {
  std::variant<std::monostate, GetVersion, Compile> request;

  bool operator==(const Request&) const = default;
};

struct GetVersionResponse {
  std::string version;       // 1
  std::string git_revision;  // 2
  std::string build_time;    // 3

  bool operator==(const GetVersionResponse&) const = default;
};

struct CompilerOutput {
  std::vector<std::uint8_t> output;    // 1: the compiled IR container
  std::uint32_t number_of_models = 0;  // 2
  std::vector<std::uint32_t> inputs;   // 3, packed or not
  std::vector<std::uint32_t> outputs;  // 4, packed or not
  // 5 (compile_summary) is checked to be bytes and dropped.

  bool operator==(const CompilerOutput&) const = default;
};

// The error value of a failed compile as sent: CompileErrorKind's wire value, possibly outside
// the kinds we know (bridge_error.h maps those to Other).
struct CompileErrorValue {
  std::int32_t value = 0;
  bool operator==(const CompileErrorValue&) const = default;
};

struct CompileResponse {
  // The oneof `result`: 2 `error`, 3 `compiler_output`; none when neither came.
  std::optional<std::variant<CompileErrorValue, CompilerOutput>> result;

  bool operator==(const CompileResponse&) const = default;
};

}  // namespace npu::bridge::protocol

namespace npu::bridge {

// The options of one compile: the Options message (Compile field 1) and the verbose flag
// (Compile field 5). By default target_ir "edf", enable_cache true, everything else absent,
// verbose false.
struct CompileOptions {
  protocol::Options options = default_options();
  bool verbose = false;

  static protocol::Options default_options() {
    protocol::Options options;
    options.target_ir = "edf";
    options.enable_cache = true;
    return options;
  }
  bool operator==(const CompileOptions&) const = default;
};

}  // namespace npu::bridge
