/*
 * Pins the text and layout of the two error types, CompilerError and UtilError. Each error is
 * built from one of its payload structs, and then its printed form, its debug form or the position
 * of its alternative is compared with a literal. A change in wording, field names or order of
 * alternatives therefore shows up here.
 */
#include <gtest/gtest.h>

#include "base/debug.h"
#include "config/compiler_error.h"
#include "config/util_error.h"

namespace npu::config {
namespace {

TEST(CompilerError, PrintedForms) {
  namespace ce = compiler_error;
  // Pairs a finished error with its complete text, so that one loop can compare them all.
  struct Case {
    CompilerError error;
    const char* text;
  };
  // The largest 64-bit value in the TRF case shows that sizes are printed unsigned and without
  // narrowing. The two WithHint cases differ only in the optional hint: when it is absent, neither
  // the hint line nor the line break before it is printed.
  const Case cases[] = {
      {{ce::WithDetail{"bad graph", "at node 3"}}, "bad graph\nat node 3"},
      {{ce::ValidityCheck{"tensor 4 failed to pass the validity check"}},
       "tensor 4 failed to pass the validity check"},
      {{ce::Other{"plain"}}, "plain"},
      {{ce::UnknownNpuId{"Corvane X"}}, "unknown NPU ID: 'Corvane X'. Use either dunmark or dunmark-2pe"},
      {{ce::InsufficientDram{8, 4}}, "insufficient DRAM (required: 8 bytes, available: 4 bytes)"},
      {{ce::InsufficientSram{4096, 1024}},
       "insufficient SRAM (required: 4096 bytes, available: 1024 bytes)"},
      {{ce::InsufficientInstructionMemory{2, 1}},
       "insufficient instruction memory (required: 2 bytes, available: 1 bytes)"},
      {{ce::InsufficientVrf{3, 0}}, "insufficient VRF (required: 3 bytes, available: 0 bytes)"},
      {{ce::InsufficientTrf{18446744073709551615u, 1}},
       "insufficient TRF (required: 18446744073709551615 bytes, available: 1 bytes)"},
      {{ce::WithHint{"no room", std::nullopt}}, "no room"},
      {{ce::WithHint{"no room", "split the tensor"}}, "no room\nhint: split the tensor"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error.to_string(), c.text);
}

// Inserting or moving an alternative ahead of these shifts their index, even though all printed
// texts stay the same.
TEST(CompilerError, VariantPositions) {
  CompilerError validity{compiler_error::ValidityCheck{"x"}};
  EXPECT_EQ(validity.inner.index(), 4u);
  // An empty payload is enough here, since the index depends only on which alternative is held.
  EXPECT_EQ(CompilerError{compiler_error::UnknownNpuId{}}.inner.index(), 5u);
  EXPECT_EQ(CompilerError{compiler_error::WithHint{}}.inner.index(), 11u);
  EXPECT_EQ(CompilerError{compiler_error::InsufficientTrf{}}.inner.index(), 13u);
}

TEST(UtilError, PrintedForms) {
  EXPECT_EQ(UtilError{util_error::OutOfRange{"17"}}.to_string(), "17 is out of range.");
  EXPECT_EQ(UtilError{util_error::ApplyError{}}.to_string(), "interal application failed.");
  EXPECT_EQ(UtilError{util_error::AlignmentError{64}}.to_string(), "64 alignment is required.");
  EXPECT_EQ(UtilError{util_error::TryFromError{}}.to_string(), "TryFromError");
}

// The debug form names the alternative and its fields, and puts strings in quotes. Alternatives
// printed without fields have no braces. This is separate from to_string(), which gives the
// sentence for users.
TEST(UtilError, DebugForm) {
  EXPECT_EQ(base::debug_string(UtilError{util_error::OutOfRange{"17"}}),
            "OutOfRange { value: \"17\" }");
  EXPECT_EQ(base::debug_string(UtilError{util_error::ApplyError{}}), "ApplyError");
  EXPECT_EQ(base::debug_string(UtilError{util_error::AlignmentError{64}}),
            "AlignmentError { required: 64 }");
  EXPECT_EQ(base::debug_string(UtilError{util_error::TryFromError{}}), "TryFromError");
}

}  // namespace
}  // namespace npu::config
