// Per-element-type widths against a configuration of mac_width 32,
// shift_register_width 64, int_acc_width 20, fp_acc_width 32, mac_height 8,
// accumulator_size 1024.
#include "tu/common/widths.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/support/panic_text.h"
#include "tests/tu/common/tu_fixtures.h"

namespace npu::tu {
namespace {

using ir_common::ElementKind;
using tu_fixtures::tu_type;

struct WidthRow {
  ElementKind kind;
  std::optional<std::uint64_t> mac, feed;
  std::optional<std::uint32_t> acc;
  std::optional<std::uint64_t> reuse;
};

constexpr std::nullopt_t kNone = std::nullopt;

TEST(Widths, FollowTheTableOfEveryElementType) {
  config::ScopedConfigOverride scoped(tu_fixtures::tu_test_config());
  const WidthRow rows[] = {
      {ElementKind::Float32, kNone, kNone, 32, kNone},
      {ElementKind::Bfloat16, 16, 32, 32, 7},
      {ElementKind::Float16, kNone, kNone, kNone, kNone},
      {ElementKind::Float8e4m3, 32, 64, 32, 15},
      {ElementKind::Float8e5m2, 32, 64, 32, 15},
      {ElementKind::Float64, kNone, kNone, kNone, kNone},
      {ElementKind::Bool, kNone, kNone, kNone, kNone},
      {ElementKind::RawInt4, 64, 128, 20, 31},
      {ElementKind::RawInt5, 64, 128, 20, 31},
      {ElementKind::RawInt8, 32, 64, 20, 15},
      {ElementKind::RawInt9, 32, 64, 20, 15},
      {ElementKind::RawUint8, kNone, kNone, kNone, kNone},
      {ElementKind::RawInt16, kNone, kNone, kNone, kNone},
      {ElementKind::RawInt32, kNone, kNone, 20, kNone},
      {ElementKind::RawInt64, kNone, kNone, kNone, kNone},
      {ElementKind::Uint8, kNone, kNone, kNone, kNone},
      {ElementKind::Int8, 32, 64, 20, 15},
      {ElementKind::Int32, kNone, kNone, 20, kNone},
      {ElementKind::Int4, 64, 128, 20, 31},
      {ElementKind::Int4Decoded, kNone, kNone, kNone, kNone},
      {ElementKind::DoubleInt4, 32, 64, 10, 15},
  };
  for (const WidthRow &row : rows) {
    const ir_common::ElementType type = tu_type(row.kind);
    const std::string name = base::debug_string(type);
    EXPECT_EQ(try_mac_width(type), row.mac) << name;
    EXPECT_EQ(try_feed_buffer_width(type), row.feed) << name;
    EXPECT_EQ(try_max_acc_width(type), row.acc) << name;
    EXPECT_EQ(try_shift_reuse_limit(type), row.reuse) << name;
    // The stopping forms stop exactly where the fallible ones give nothing.
    auto stop = [&](auto &&f) { return ::npu::testing::panic_text_of(f); };
    EXPECT_EQ(stop([&] { mac_width(type); }),
              row.mac ? "no panic" : "mac_width is not defined for " + name);
    EXPECT_EQ(stop([&] { feed_buffer_width(type); }),
              row.feed ? "no panic" : "feed_buffer_width is not defined for " + name);
    EXPECT_EQ(stop([&] { max_acc_width(type); }),
              row.acc ? "no panic" : "max_acc_width is not defined for " + name);
    EXPECT_EQ(stop([&] { shift_reuse_limit(type); }) == "no panic", row.reuse.has_value()) << name;
  }
}

TEST(Widths, ReadTheConfigurationAtEachCall) {
  config::Config config = tu_fixtures::tu_test_config();
  config.int_acc_width = 33;
  config::ScopedConfigOverride first(config);
  EXPECT_EQ(max_acc_width(tu_type(ElementKind::DoubleInt4)), 16u);
  config.mac_width = 8;
  config::ScopedConfigOverride second(config);
  EXPECT_EQ(mac_width(tu_type(ElementKind::Bfloat16)), 4u);
}

struct CapacityCase {
  std::uint64_t rows;
  bool width_mode;
  ElementKind kind;
  std::uint32_t shift;
  std::optional<std::uint64_t> expected;
  const char *stop;  // the stopping form's panic, when there is no value
};

TEST(AccumulatorCapacity, CountsEntriesByRowsOrWidth) {
  config::ScopedConfigOverride scoped(tu_fixtures::tu_test_config());
  const CapacityCase cases[] = {
      // Rows: accumulator_size x (mac_height / rows), 0 past mac_height
      // whatever the type.
      {1, false, ElementKind::Int8, 0, 8192, nullptr},
      {3, false, ElementKind::Float16, 0, 2048, nullptr},
      {8, false, ElementKind::Int8, 0, 1024, nullptr},
      {9, false, ElementKind::Bool, 0, 0, nullptr},
      {0, false, ElementKind::Int8, 0, kNone, "attempt to divide by zero"},
      // Width: acc / min(width >> shift, acc) x accumulator_size; rows do not
      // count.
      {9, true, ElementKind::Bfloat16, 0, 2048, nullptr},   // 32 / 16
      {1, true, ElementKind::Bfloat16, 2, 8192, nullptr},   // 32 / 4
      // An empty product's 64 trailing zero bits shift the whole width out.
      {1, true, ElementKind::Bfloat16, 64, kNone, "attempt to divide by zero"},
      {1, true, ElementKind::Bfloat16, 65, kNone, "attempt to divide by zero"},
      {1, true, ElementKind::Int8, 0, 1024, nullptr},       // min(32, 20) = 20
      {1, true, ElementKind::Int8, 1, kNone, "assertion failed: acc % m == 0"},  // 20 % 16
      {1, true, ElementKind::DoubleInt4, 4, 5120, nullptr},                      // 64 >> 4 = 4
      {1, true, ElementKind::Int4, 7, kNone, "attempt to divide by zero"},       // 64 >> 7 = 0
      {1, true, ElementKind::Float16, 0, kNone, "mac_width is not defined for Float16"},
  };
  for (const CapacityCase &c : cases) {
    const ir_common::ElementType type = tu_type(c.kind);
    const std::string label = fmt::format("rows {} width {} {} shift {}", c.rows, c.width_mode,
                                          base::debug_string(type), c.shift);
    EXPECT_EQ(try_accumulator_capacity(c.rows, c.width_mode, type, c.shift), c.expected) << label;
    EXPECT_EQ(::npu::testing::panic_text_of(
                  [&] { accumulator_capacity(c.rows, c.width_mode, type, c.shift); }),
              c.stop ? c.stop : "no panic")
        << label;
    if (c.expected) {
      EXPECT_EQ(accumulator_capacity(c.rows, c.width_mode, type, c.shift), *c.expected) << label;
    }
  }
}

}  // namespace
}  // namespace npu::tu
