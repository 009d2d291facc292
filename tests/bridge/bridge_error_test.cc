// The display texts of the bridge errors and the conversion of io errors.

#include <gtest/gtest.h>

#include <cerrno>

#include "bridge/bridge_error.h"

namespace npu::bridge {
namespace {

// The position in the array is the wire value, from 0 for "Other error" to 16 for "Out of Tensor
// Register File". A text inserted in the middle would shift all those after it.
TEST(CompileErrorKindTest, EveryWireValueShowsItsOwnText) {
  const char* texts[] = {"Other error",
                         "Compilation error",
                         "File I/O error",
                         "Configuration mismatch",
                         "Invalid format",
                         "Invalid model",
                         "Invalid NPU ID",
                         "Out of DRAM",
                         "Out of SRAM",
                         "Out of instruction memory",
                         "TFLite to DFG failed",
                         "Bad user command",
                         "Invalid configuration",
                         "Empty input file",
                         "Model merge failure",
                         "Out of Vector Register File",
                         "Out of Tensor Register File"};
  for (std::int32_t value = 0; value < 17; ++value) {
    // Shown alone, without a prefix.
    EXPECT_EQ(BridgeError::from_compile_error({value}).to_string(), texts[value]) << value;
  }
  // A value the compiler sends beyond the known kinds is still a failure it reported.
  for (std::int32_t value : {17, 40, -1}) {
    // 17 is the first value past the table, 40 lies well beyond it and -1 below it. All three must
    // equal the Other kind, so an unknown number neither indexes past the known kinds nor turns
    // into a success.
    EXPECT_EQ(BridgeError::from_compile_error({value}),
              BridgeError{BridgeError::Compile{CompileErrorKind::Other}})
        << value;
  }
}

TEST(BridgeErrorTest, DisplayTexts) {
  // Errors differ in how much of their content they show. Yaml appends its reason, Decode leaves
  // out "truncated varint", and Io and Interrupted show nothing but the message they carry. The
  // row for EACCES therefore expects the platform's own wording.
  const std::pair<BridgeError, const char*> cases[] = {
      {{BridgeError::NotFound{}}, "velmora-compiler not found"},
      {{BridgeError::NonUtf8Config{}}, "Every string in the configuration should be UTF-8"},
      {{BridgeError::Yaml{"bad key at line 2"}},
       "Failed to parse a YAML compiler config, bad key at line 2"},
      {{BridgeError::Decode{DecodeError{"truncated varint"}}},
       "Failed to decode the compiler response"},
      {{BridgeError::InvalidResponse{}}, "Failed to decode the compiler response"},
      // Texts that look like format fields stay as they are.
      {{BridgeError::Incompatible{"2024.2.0#{}0123abcd", "2024.3.0 #x"}},
       "Incompatible Compiler: 2024.2.0#{}0123abcd required, but 2024.3.0 #x found."},
      {{BridgeError::InvalidVersion{"unexpected character 'v'"}},
       "invalid compiler version: unexpected character 'v'"},
      {{BridgeError::UnsupportedTarget{IrKind::Cdfg}},
       "not yet implemented: Not supported target ir: cdfg"},
      {{BridgeError::Io{IoError::with_message(std::errc::broken_pipe, "pipe closed early")}},
       "pipe closed early"},
      {{BridgeError::Io{IoError::from_errno(EACCES)}}, "Permission denied"},
      // The caller's own error, shown by its message.
      {{BridgeError::Interrupted{base::ErrorReport("KeyboardInterrupt")}}, "KeyboardInterrupt"},
  };
  for (const auto& [error, text] : cases) EXPECT_EQ(error.to_string(), text);
}

// The two errors read the same to a user but stay distinct values, so code that needs the reason
// must look at the variant rather than at the text.
TEST(BridgeErrorTest, DecodeAloneCarriesTheDecodersReason) {
  const BridgeError decode{BridgeError::Decode{DecodeError{"field number 0"}}};
  const BridgeError invalid{BridgeError::InvalidResponse{}};
  EXPECT_EQ(decode.to_string(), invalid.to_string());
  EXPECT_NE(decode, invalid);
  // std::get throws if value holds another alternative, so this line also checks which one is
  // stored.
  EXPECT_EQ(std::get<BridgeError::Decode>(decode.value).cause.to_string(), "field number 0");
}

TEST(BridgeErrorTest, NotFoundIoErrorsBecomeNotFoundOthersStayIo) {
  // The same condition is built once from an errno value and once from an error code with a custom
  // message. Both must give NotFound, so the choice rests on the code and not on the wording, and
  // the custom message is dropped.
  for (const IoError& error : {IoError::from_errno(ENOENT),
                               IoError::with_message(std::errc::no_such_file_or_directory,
                                                     "velmora-compiler-bridge: no such program")}) {
    EXPECT_EQ(BridgeError::from_io(error), BridgeError{BridgeError::NotFound{}})
        << error.to_string();
  }
  // Every other code keeps the whole IoError inside Io. The comparison is against an error holding
  // the same object, so a lost code or message such as "write failed" should show up as a
  // difference.
  const IoError denied = IoError::from_errno(EACCES);
  EXPECT_EQ(BridgeError::from_io(denied), BridgeError{BridgeError::Io{denied}});
  const IoError pipe = IoError::with_message(std::errc::broken_pipe, "write failed");
  EXPECT_EQ(BridgeError::from_io(pipe), BridgeError{BridgeError::Io{pipe}});
}

}  // namespace
}  // namespace npu::bridge
