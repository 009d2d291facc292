/*
 * Exercises a map from index to tensor: lookup, push, truncate, and moving buffers out to a table
 * and back. Lookups either return an error or panic, and panic_text_of turns the panic into text
 * so both can be compared. The helper fills the map directly, so tests can start with gaps between
 * indices.
 */
#include "ir_common/tensor/map.h"

#include <gtest/gtest.h>

#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

TensorLike tensor_with(ElementType element_type, std::vector<std::uint8_t> bytes) {
  TensorLike t;
  t.element_type = std::move(element_type);
  t.buffer = Buffer::from_vec(std::move(bytes));
  return t;
}

// Each tensor gets one byte, the low byte of its index, so its buffer size is 1 until a test
// replaces it.
TensorLikeMap map_with(std::initializer_list<std::uint64_t> indices) {
  TensorLikeMap map;
  for (std::uint64_t i : indices) {
    map.inner.map.emplace(TensorIndex{i}, tensor_with(ElementType(ElementKind::RawUint8), {static_cast<std::uint8_t>(i)}));
  }
  return map;
}

std::vector<std::uint64_t> indices(const TensorLikeMap& map) {
  std::vector<std::uint64_t> out;
  for (const auto& [index, tensor] : map.inner.map) out.push_back(index.value);
  return out;
}

TEST(TensorLookup, MissingIndexMessages) {
  TensorLikeMap map = map_with({0, 2});
  const TensorLookup& lookup = map;
  EXPECT_EQ(lookup.try_get(TensorIndex{17}).error().message(), "no tensor exists for 17");
  EXPECT_EQ(TensorLikeMap().try_get(TensorIndex{0}).error().message(), "no tensor exists for 0");
  EXPECT_EQ(panic_text_of([&] { (void)lookup.get(TensorIndex{1}); }), "no tensor exists for 1");
  EXPECT_EQ(panic_text_of([&] { (void)map.get_mut(TensorIndex{3}); }), "no tensor exists for 3");
  EXPECT_EQ(*lookup.try_get(TensorIndex{2}), &lookup.get(TensorIndex{2}));
  map.get_mut(TensorIndex{2}).name = "renamed";
  EXPECT_EQ(map.get(TensorIndex{2}).name, "renamed");
}

TEST(TensorLikeMapPush, ContinuesAboveTheLargestIndex) {
  TensorLikeMap empty;
  EXPECT_EQ(empty.push(TensorLike()).value, 0u);
  EXPECT_EQ(empty.push(TensorLike()).value, 1u);
  TensorLikeMap gaps = map_with({0, 5});
  EXPECT_EQ(gaps.push(TensorLike()).value, 6u);
  TensorLikeMap full = map_with({UINT64_MAX});
  // No index follows UINT64_MAX, so push has to panic rather than wrap to 0, and it must do so
  // before inserting: the size stays 1.
  EXPECT_NE(panic_text_of([&] { (void)full.push(TensorLike()); }), "no panic");
  EXPECT_EQ(full.size(), 1u);
}

TEST(TensorLikeMapTruncate, KeepsTheFirstEntriesInIndexOrder) {
  struct Case {
    std::uint64_t n;
    std::vector<std::uint64_t> kept;
  };
  // n counts entries and is no bound on the index: n = 2 keeps 0 and 2, where a bound would keep 0
  // alone. An n above the size keeps everything.
  for (const Case& c : {Case{2, {0, 2}}, Case{3, {0, 2, 7}}, Case{10, {0, 2, 7}}, Case{0, {}}}) {
    TensorLikeMap map = map_with({0, 2, 7});
    map.truncate(c.n);
    EXPECT_EQ(indices(map), c.kept) << c.n;
  }
}

TEST(TensorLikeMapBuffers, TakeAndRestoreMoveTheSameBlocks) {
  TensorLikeMap map = map_with({0, 3});
  // An emptied tensor still gets a table entry, hence the size of 2 below.
  map.get_mut(TensorIndex{3}).buffer = Buffer();
  // The storage address identifies the block, so equal addresses later show a move and not a copy.
  const BufferStorage* block0 = &map.get(TensorIndex{0}).buffer.storage();

  BufferTable table = map.take_buffers();
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(map.get(TensorIndex{0}).buffer.size(), 0u);
  EXPECT_NE(&map.get(TensorIndex{0}).buffer.storage(), block0);
  EXPECT_EQ(&table.at(0).storage(), block0);

  ASSERT_TRUE(map.restore_buffers(std::move(table)).has_value());
  EXPECT_EQ(&map.get(TensorIndex{0}).buffer.storage(), block0);
  EXPECT_TRUE(map.restore_buffers({}).has_value());
  EXPECT_EQ(map.take_buffers().size(), 2u);
  EXPECT_TRUE(TensorLikeMap().take_buffers().empty());
}

TEST(TensorLikeMapBuffers, RestoreFailures) {
  TensorLikeMap map = map_with({0});
  BufferTable unknown;
  unknown.emplace(9, Buffer::allocate(1));
  EXPECT_EQ(map.restore_buffers(std::move(unknown)).error().message(), "no tensor exists for 9");

  QuantizationInfo two{{{-1, 1}, {-2, 2}}, {}};
  map.get_mut(TensorIndex{0}).element_type = ElementType::quantized(ElementKind::Int8, two);
  BufferTable table;
  // Four bytes against the one already there show which buffer the tensor holds after the failure.
  table.emplace(0, Buffer::allocate(4));
  base::Status status = map.restore_buffers(std::move(table));
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().message(),
            fmt::format("per-tensor quantization({}) should have a single parameter",
                        map.get(TensorIndex{0}).element_type.to_string()));
  EXPECT_EQ(map.get(TensorIndex{0}).buffer.size(), 1u);  // a refused buffer leaves the old data
}

}  // namespace
}  // namespace npu::ir_common
