// The bytes a fetch unit fetches at once: the main unit's largest candidate
// within one fetch-network transfer that divides the contiguous run, the sub
// unit's fixed size, and the checks of the fetch-size modes.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "tests/tu/fetch/fetch_fixtures.h"

namespace npu::tu {
namespace {

using fetch_fixtures::fx_axis;
using fetch_fixtures::fx_fetch;
using ir_common::ElementKind;
using ir_common::ElementType;

// A run of `run` contiguous elements: A (4, stride run), B (run, stride 1),
// target tail alignment `run`.
FetchSequencer size_fetch(ElementKind kind, std::uint64_t run) {
  // For a run of 48 this gives A of 4 with stride 48 over B of 48 with stride 1, and a target
  // alignment of 48. The source keeps an alignment of its own, 8 in the error texts below,
  // whatever the run.
  return fx_fetch(kind, {fx_axis("A", 4, static_cast<std::int64_t>(run)), fx_axis("B", run, 1)},
                  run);
}

// Like the two helpers after it, this takes the fetch by value and returns the edited copy, so
// calls can be nested inside the table. The conversion variant is the same for every target type;
// only its element type changes.
FetchSequencer size_converted(FetchSequencer fetch, ElementKind to) {
  fetch.conversion.value =
      fetch_conversion::DequantizePerTensor{ZeroPoint{zero_point::None{}}, ElementType(to)};
  return fetch;
}

FetchSequencer size_mode(FetchSequencer fetch, FetchSizeMode mode) {
  fetch.fetch_size_mode = std::move(mode);
  return fetch;
}

FetchSequencer size_sub(FetchSequencer fetch) {
  fetch.is_main_context = false;
  return fetch;
}

// The expected value also picks the kind of check: a number is compared exactly, a string only
// with the start of the error message. The sizes are spelled std::uint64_t so that they select the
// first alternative.
struct SizeCase {
  const char *what;
  FetchSequencer fetch;
  // In bytes; it replaces the width of the shared configuration for this case alone.
  std::uint32_t fetch_network_width;
  std::variant<std::uint64_t, std::string> expected;  // the size or the error message
};

TEST(FetchSize, ChoosesAndChecksTheFetchSize) {
  const FetchSizeMode custom_8{fetch_size_mode::CustomFetchSize{8}};
  const FetchSizeMode target_16{fetch_size_mode::TargetTailAlignment{16}};
  // A run of 48 within 64 gives 16, since 32 does not divide 48; a run of 6 gives 2; a limit of 3
  // cuts a run of 8 down to 2. With a Float32 output, 64 bytes hold 16 elements, and 16 input
  // elements of one byte make 16. A custom size on the main unit is returned as given, even 1024
  // over a width of 64. The sub unit gives 8, or 4 from RawInt4 to RawInt32, where a custom 8 is
  // refused. Its target alignment is not checked, so 8 against 16 passes there and fails on the
  // main unit.
  const SizeCase cases[] = {
      {"main: run 48, limit 64", size_fetch(ElementKind::RawInt8, 48), 64, std::uint64_t{16}},
      {"main: run 6", size_fetch(ElementKind::RawInt8, 6), 64, std::uint64_t{2}},
      {"main: limit 3, run 8", size_fetch(ElementKind::RawInt8, 8), 3, std::uint64_t{2}},
      {"main: the limit counts input bytes for output elements",
       size_converted(size_fetch(ElementKind::Float8e4m3, 32), ElementKind::Float32), 64,
       std::uint64_t{16}},
      {"main: a DoubleInt4 fetch halves the limit",
       size_converted(size_fetch(ElementKind::DoubleInt4, 32), ElementKind::RawInt5), 16,
       std::uint64_t{16}},
      {"main: a DoubleInt4 output from another type",
       size_converted(size_fetch(ElementKind::RawInt8, 32), ElementKind::DoubleInt4), 64,
       std::string("no fetch size is defined for a DoubleInt4 output fetched as RawInt8")},
      {"main: a limit of zero bytes",
       [] {
         // Built in a lambda because the fetch mode has to change as well as the conversion. The
         // one-byte width comes to a limit of 0B here, which must be reported as an error and not
         // returned as a size.
         FetchSequencer fetch =
             size_converted(size_fetch(ElementKind::RawInt4, 32), ElementKind::RawInt5);
         fetch.fetch_mode.value =
             fetch_mode::TableLookUp{{0}, ElementType(ElementKind::DoubleInt4), 1};
         return fetch;
       }(),
       1, std::string("a fetch size limit of 0B for 2 output elements fetched as RawInt4")},
      {"main: a 4-bit fetch's conversion is checked",
       size_converted(size_fetch(ElementKind::RawInt4, 32), ElementKind::Float32), 64,
       std::string("unsupported fetch type conversion RawInt4, Float32")},
      {"main: the merge barriers' error",
       [] {
         // The shape has only the axes A and B, so an indirect loop over Z names no axis of it.
         // The error arises in an earlier step and has to come through fetch_size.
         FetchSequencer fetch = size_fetch(ElementKind::RawInt8, 32);
         fetch.fetch_mode.value = fetch_mode::IndirectLoop{fetch_fixtures::fx_tag("Z"), {}};
         return fetch;
       }(),
       64, std::string("invalid axis")},
      {"main: a custom size as given",
       size_mode(size_fetch(ElementKind::RawInt8, 48), {fetch_size_mode::CustomFetchSize{1024}}),
       64, std::uint64_t{1024}},
      {"main: target alignment 8 against 16",
       size_mode(size_fetch(ElementKind::RawInt8, 8), target_16), 64,
       std::string("self.target_tail_shape_alignment() (8) != alignment (16)")},
      {"main: target alignment 16 as asked",
       size_mode(size_fetch(ElementKind::RawInt8, 16), target_16), 64, std::uint64_t{16}},
      {"main: the target alignment is not the source's",
       size_mode(size_fetch(ElementKind::RawInt8, 48),
                 {fetch_size_mode::PreserveTailAlignmentAndFetchDummy{}}),
       64,
       std::string("self.target_tail_shape_alignment() (48) != "
                   "self.input_shape().tail_shape_alignment() (8)")},
      {"main: the source's alignment kept",
       size_mode(size_fetch(ElementKind::RawInt8, 8),
                 {fetch_size_mode::PreserveTailAlignmentAndFetchDummy{}}),
       64, std::uint64_t{8}},
      {"sub: RawInt4 to RawInt32",
       size_sub(size_converted(size_fetch(ElementKind::RawInt4, 32), ElementKind::RawInt32)), 64,
       std::uint64_t{4}},
      {"sub: RawInt4 to RawInt32 with a custom 8",
       size_mode(
           size_sub(size_converted(size_fetch(ElementKind::RawInt4, 32), ElementKind::RawInt32)),
           custom_8),
       64, std::string("sub fetch unit should have 4B fetch size, but 8B given")},
      {"sub: RawInt4 without conversion", size_sub(size_fetch(ElementKind::RawInt4, 32)), 64,
       std::uint64_t{8}},
      {"sub: RawInt4 to RawInt9",
       size_sub(size_converted(size_fetch(ElementKind::RawInt4, 32), ElementKind::RawInt9)), 64,
       std::uint64_t{8}},
      {"sub: a custom 8 otherwise",
       size_mode(size_sub(size_fetch(ElementKind::RawInt8, 32)), custom_8), 64, std::uint64_t{8}},
      {"sub: a 4-bit fetch's conversion is checked",
       size_sub(size_converted(size_fetch(ElementKind::Int4, 32), ElementKind::Float32)), 64,
       std::string("unsupported fetch type conversion Int4")},
      {"sub: the target alignment is not checked",
       size_mode(size_sub(size_fetch(ElementKind::RawInt8, 8)), target_16), 64, std::uint64_t{8}},
  };
  for (const SizeCase &c : cases) {
    // Starts from the shared configuration for each case, so one case's width does not reach the
    // next.
    config::Config config = fetch_fixtures::fx_derivation_config();
    config.fetch_network_width = c.fetch_network_width;
    // fetch_size takes no arguments and reads the width from the global configuration, so the
    // override has to be in place before the call and last until the checks are done.
    config::ScopedConfigOverride scoped(config);
    auto size = c.fetch.fetch_size();
    if (const auto *expected = std::get_if<std::uint64_t>(&c.expected)) {
      // The streamed text is only evaluated when the assertion fails, so error() is not called on
      // a result that holds a size. The reverse holds for the error branch.
      ASSERT_TRUE(size.has_value()) << c.what << ": " << size.error().to_string();
      EXPECT_EQ(*size, *expected) << c.what;
    } else {
      ASSERT_TRUE(size.is_error()) << c.what << ": " << *size;
      // Cuts the message to the length of the expected text, so a case may give just its
      // beginning, as the Int4 one does by leaving out the target type.
      EXPECT_EQ(size.error().message().substr(0, std::get<std::string>(c.expected).size()),
                std::get<std::string>(c.expected))
          << c.what;
    }
  }
}

}  // namespace
}  // namespace npu::tu
