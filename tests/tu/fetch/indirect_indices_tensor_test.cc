// The SRAM tensor of an indirect fetch's index lists: index width, one copy of
// the right list per slot with the row zero-padded to the SRAM access width,
// the data-less form, and the refusal of lists that do not fill the shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "base/debug.h"
#include "config/global_config.h"
#include "ir_common/tensor/tensor.h"
#include "tu/fetch/fetch_mode.h"

namespace npu::tu {
namespace {

using IndexLists = std::vector<std::vector<std::uint16_t>>;

// The SRAM width of 32 is tied to the rest of the tests: it is the row length in indices_rows and
// the alignment shown as (32) at the end of each expected shape.
config::Config indices_config(std::uint32_t clusters, std::uint32_t slices) {
  config::Config config;
  config.num_clusters = clusters;
  config.num_slices = slices;
  config.sram_access_width = 32;
  return config;
}

std::vector<std::uint8_t> indices_bytes_of(const ir_common::TensorLike &tensor) {
  std::vector<std::uint8_t> bytes;
  for (std::byte b : tensor.buffer.as_bytes()) bytes.push_back(static_cast<std::uint8_t>(b));
  return bytes;
}

// `slots` rows of 32 bytes: row s starts with rows[s], zeros after it.
std::vector<std::uint8_t> indices_rows(const std::vector<std::vector<std::uint8_t>> &rows) {
  std::vector<std::uint8_t> bytes;
  for (const auto &row : rows) {
    // A row may hold at most 32 bytes, because the copy writes into a vector of exactly that size.
    std::vector<std::uint8_t> padded(32, 0);
    std::copy(row.begin(), row.end(), padded.begin());
    bytes.insert(bytes.end(), padded.begin(), padded.end());
  }
  return bytes;
}

// There are clusters times slices slots. A set bit of the bitmap drops that binary digit of the
// slot number, and the digits left over form the index of the list. With four slots and bitmap
// 0b10, slot 2 (binary 10) keeps only its low digit 0 and takes list 0; with 0b01 it keeps the
// high digit 1 and takes list 1.
TEST(IndirectIndicesTensor, BroadcastsEveryListToItsSlots) {
  struct Case {
    const char *what;
    std::uint32_t clusters;
    std::uint32_t slices;
    std::uint64_t bitmap;
    // One list for each combination of the digits that are not broadcast, so fewer than the slots
    // whenever a bit within the slot digits is set.
    IndexLists lists;
    std::vector<std::vector<std::uint8_t>> rows;  // one per slot
    std::string shape;
  };
  // The largest index is 255, so each index still fits one byte and the row has ten.
  const std::vector<std::uint8_t> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 255};
  // 128 slots have seven digits, and 0x7f drops them all, leaving one list. The index 256 widens
  // the whole list to two bytes, low byte first: 1, 256, 3 becomes 1 0, 0 1, 3 0, and the last
  // axis counts 6 bytes and not 3 indices. With two slots only digit 0 exists, so the bits of
  // 0b110 drop nothing and two lists are needed.
  const Case cases[] = {
      {"128 slots share one list",
       2,
       64,
       0x7f,
       {{0, 1, 2, 3, 4, 5, 6, 7, 8, 255}},
       std::vector<std::vector<std::uint8_t>>(128, ten),
       "[None=2] | [None=64] | [] | [None=10](32)"},
      {"each slot its own list",
       1,
       4,
       0,
       {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
       {{1, 2}, {3, 4}, {5, 6}, {7, 8}},
       "[None=1] | [None=4] | [] | [None=2](32)"},
      {"the outer digit broadcast: slots 0 and 2 share",
       1,
       4,
       0b10,
       {{1, 2}, {3, 4}},
       {{1, 2}, {3, 4}, {1, 2}, {3, 4}},
       "[None=1] | [None=4] | [] | [None=2](32)"},
      {"the inner digit broadcast: slots 0 and 1 share",
       1,
       4,
       0b01,
       {{1, 2}, {3, 4}},
       {{1, 2}, {1, 2}, {3, 4}, {3, 4}},
       "[None=1] | [None=4] | [] | [None=2](32)"},
      {"one index of 256 makes every index two bytes",
       1,
       2,
       0b1,
       {{1, 256, 3}},
       {{1, 0, 0, 1, 3, 0}, {1, 0, 0, 1, 3, 0}},
       "[None=1] | [None=2] | [] | [None=6](32)"},
      {"bits above the slot digits are ignored",
       1,
       2,
       0b110,
       {{7}, {9}},
       {{7}, {9}},
       "[None=1] | [None=2] | [] | [None=1](32)"},
  };
  for (const Case &c : cases) {
    // The slot counts and the row width come from the global configuration, so the override has to
    // be set before to_tensor runs.
    config::ScopedConfigOverride scoped(indices_config(c.clusters, c.slices));
    const IndirectIndices indices{BroadcastBitmap{c.bitmap}, c.lists};
    auto with_data = indices.to_tensor(true);
    ASSERT_TRUE(with_data.has_value()) << c.what << ": " << with_data.error().to_string();
    const auto *shape = with_data->shape.get_if<ir_common::BufferShape>();
    ASSERT_NE(shape, nullptr) << c.what;
    EXPECT_EQ(base::debug_string(*shape), c.shape) << c.what;
    EXPECT_EQ(with_data->element_type, ir_common::ElementType(ir_common::ElementKind::RawInt8));
    EXPECT_EQ(with_data->buffer_type, ir_common::MemoryKind::Sram) << c.what;
    EXPECT_EQ(indices_bytes_of(*with_data), indices_rows(c.rows)) << c.what;

    // The form without data must describe the same tensor, with equal shape and memory kind, and
    // differ only in its empty buffer.
    auto without = indices.to_tensor(false);
    ASSERT_TRUE(without.has_value()) << c.what;
    EXPECT_EQ(without->shape, with_data->shape) << c.what;
    EXPECT_EQ(without->buffer_type, ir_common::MemoryKind::Sram) << c.what;
    EXPECT_EQ(without->buffer.size(), 0u) << c.what;
  }
}

TEST(IndirectIndicesTensor, RefusesListsThatDoNotFillTheShape) {
  struct Case {
    const char *what;
    std::uint64_t bitmap;
    IndexLists lists;
    std::string message;
  };
  // Four slots have two digits, so bitmap 0 needs 4 lists, 0b10 needs 2 and 0b11 needs 1. The rows
  // for an empty list and for unequal lengths give the right number of lists, so that only the
  // fault they name can be reported.
  const Case cases[] = {
      {"no list", 0b11, {}, "indirect indices hold no index list"},
      {"an empty first list", 0b11, {{}}, "the first index list of indirect indices is empty"},
      {"lists of unequal length", 0b10, {{1, 2}, {3}}, "index list 1 holds 1 indices, the first 2"},
      {"too few lists",
       0,
       {{1}, {2}},
       "2 index lists given for 4 slot combinations not broadcast by bitmap 0"},
      {"too many lists",
       0b11,
       {{1}, {2}},
       "2 index lists given for 1 slot combinations not broadcast by bitmap 3"},
  };
  config::ScopedConfigOverride scoped(indices_config(1, 4));
  for (const Case &c : cases) {
    const IndirectIndices indices{BroadcastBitmap{c.bitmap}, c.lists};
    // The lists are checked even when no data is asked for, with the same message.
    for (bool with_data : {true, false}) {
      auto tensor = indices.to_tensor(with_data);
      ASSERT_TRUE(tensor.is_error()) << c.what;
      EXPECT_EQ(tensor.error().message(), c.message) << c.what;
    }
  }
}

TEST(IndirectIndicesTensor, RefusesAShapeTheConfigurationDoesNotHold) {
  // Three clusters: the cluster axis rounds up to 4.
  config::ScopedConfigOverride scoped(indices_config(3, 4));
  auto tensor = IndirectIndices{BroadcastBitmap{0b11}, {{1}}}.to_tensor(true);
  ASSERT_TRUE(tensor.is_error());
  EXPECT_EQ(tensor.error().message(),
            "self.cluster_shape.power_of_two_aligned_volume() (4) != "
            "config::global_config().num_clusters() (3)");
}

}  // namespace
}  // namespace npu::tu
