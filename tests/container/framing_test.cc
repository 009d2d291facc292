// The container's byte framing: exact encodings, the reader's acceptance rules, truncation and
// corruption.

#include "container/framing.h"

#include <gtest/gtest.h>

#include <random>

#include "container/byte_reader.h"
#include "container/nested_buffer_map_codec.h"
#include "tests/container/container_fixtures.h"

namespace npu::container {
namespace {

using fixtures::buffer_of;
using fixtures::Bytes;
using fixtures::chain_of;
using fixtures::same_maps;
using fixtures::sample_map;
using ir_common::NestedBufferMap;

std::vector<std::uint8_t> encode_map(const NestedBufferMap& map) {
  std::vector<std::uint8_t> out;
  VectorSink sink(out);
  EXPECT_TRUE(write_nested_buffer_map(sink, map).has_value());
  return out;
}

TEST(ContainerEncoding, ExactBytes) {
  NestedBufferMap one;
  one.buffers.emplace(3, buffer_of({0x01, 0x02}));
  EXPECT_EQ(encode_map(one), Bytes().u64(1).u64(3).u64(2).raw({1, 2}).u64(0).data);
  EXPECT_EQ(encode_map(one).size(), 34u);
  EXPECT_EQ(encode_map(NestedBufferMap()), std::vector<std::uint8_t>(16, 0));
  EXPECT_EQ(encode_container("{}", NestedBufferMap()).value(), Bytes().text("{}").u64(0).u64(0).data);

  // Both tables in ascending key order, whatever the hash tables' order.
  EXPECT_EQ(encode_map(sample_map()), Bytes()
                                          .u64(3)
                                          .u64(3).u64(0)
                                          .u64(7).u64(1).raw({5})
                                          .u64(12).u64(4).raw({1, 2, 3, 4})
                                          .u64(1)
                                          .u64(2)
                                          .u64(0)  // child 2: no buffers
                                          .u64(2)
                                          .u64(1).u64(0).u64(0)
                                          .u64(4).u64(1).u64(0).u64(3).raw({9, 9, 9}).u64(0)
                                          .data);
}

TEST(ContainerEncoding, ComputedSizeIsTheWrittenSize) {
  NestedBufferMap shared;
  ir_common::Buffer one_block = buffer_of(std::vector<std::uint8_t>(1000, 7));
  shared.buffers.emplace(0, one_block);
  shared.buffers.emplace(1, one_block);  // written once per tensor
  ir_common::Buffer cut = buffer_of({1, 2, 3, 4});
  cut.set_size(2);  // only the bytes in use
  shared.buffers.emplace(2, cut);
  for (const NestedBufferMap& map : {NestedBufferMap(), sample_map(), chain_of(50), shared}) {
    const std::size_t size = encoded_size(map).value();
    EXPECT_EQ(encode_map(map).size(), size);
    EXPECT_EQ(encode_container("{\"x\":1}", map).value().size(), 8 + 7 + size);
  }
  EXPECT_EQ(encoded_size(shared).value(), 16 + 3 * 16 + 2002u);
}

TEST(ContainerReader, ReadsWhatTheEncoderWrote) {
  const std::vector<std::uint8_t> bytes = encode_container("{\"Dfg\":{}}", sample_map()).value();
  ContainerParts parts = read_container_parts(bytes).value();
  EXPECT_EQ(parts.json_text, "{\"Dfg\":{}}");
  EXPECT_TRUE(same_maps(parts.buffers, sample_map()));
  EXPECT_EQ(parts.buffers.buffers.at(3).size(), 0u);
}

// Reading bytes given up returns their memory behind the copy of each data block, in steps of
// its own: data of many steps, blocks after it and in a child, and the text before them (parsed
// afterwards) all read as from bytes kept.
TEST(ContainerReader, ReadingGivenUpBytesReadsTheSame) {
  const auto pattern = [](std::size_t size, std::uint8_t seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + seed);
    return bytes;
  };
  NestedBufferMap child;
  child.buffers.emplace(7, buffer_of(pattern(std::size_t{2} << 20, 3)));
  NestedBufferMap root;
  root.buffers.emplace(1, buffer_of(pattern(std::size_t{40} << 20, 1)));
  root.buffers.emplace(2, buffer_of(pattern(std::size_t{3} << 20, 2)));
  root.children.emplace(5, std::move(child));
  const std::string text(5000, 't');
  std::vector<std::uint8_t> given = encode_container(text, root).value();
  ContainerParts parts = read_container_parts_releasing(given).value();
  EXPECT_EQ(parts.json_text, text);
  EXPECT_TRUE(same_maps(parts.buffers, root));
}

TEST(ContainerReader, AcceptanceRules) {
  // 24 zero bytes: an empty text and an empty map.
  ContainerParts zeros = read_container_parts(std::vector<std::uint8_t>(24, 0)).value();
  EXPECT_EQ(zeros.json_text, "");
  EXPECT_TRUE(zeros.buffers.empty());

  // Bytes after the root map are ignored.
  std::vector<std::uint8_t> extra = Bytes().text("ab").u64(0).u64(0).raw({1, 2, 3}).data;
  EXPECT_TRUE(read_container_parts(extra).value().buffers.empty());

  // A repeated key keeps the later entry, in both tables; keys come in any order.
  std::vector<std::uint8_t> repeated = Bytes()
                                           .text("")
                                           .u64(3)
                                           .u64(5).u64(1).raw({1})
                                           .u64(2).u64(0)
                                           .u64(5).u64(2).raw({7, 8})
                                           .u64(2)
                                           .u64(9).u64(1).u64(0).u64(1).raw({4}).u64(0)
                                           .u64(9).u64(0).u64(0)
                                           .data;
  NestedBufferMap read = read_container_parts(repeated).value().buffers;
  NestedBufferMap expected;
  expected.buffers.emplace(5, buffer_of({7, 8}));
  expected.buffers.emplace(2, buffer_of({}));
  expected.children.emplace(9, NestedBufferMap());
  EXPECT_TRUE(same_maps(read, expected));
}

TEST(ContainerReader, EveryCutEndsInUnexpectedEndOfFile) {
  const std::vector<std::uint8_t> bytes = encode_container("{\"Dfg\":{}}", sample_map()).value();
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    auto read = read_container_parts(std::span(bytes).first(length));
    ASSERT_TRUE(read.is_error()) << length;
    EXPECT_EQ(read.error().message(), "io error: unexpected end of file") << length;
  }
}

TEST(ContainerReader, NestingBeyondTheJsonDepthLimit) {
  Bytes deepest;
  deepest.text("");
  for (std::size_t i = 1; i < kMaxBufferMapDepth; ++i) deepest.u64(0).u64(1).u64(0);
  deepest.u64(0).u64(0);
  EXPECT_TRUE(read_container_parts(deepest.data).has_value());
  EXPECT_TRUE(encode_container("", chain_of(kMaxBufferMapDepth)).has_value());

  const std::string too_deep = "nested buffer map deeper than 256 levels";
  EXPECT_EQ(encode_container("", chain_of(kMaxBufferMapDepth + 1)).error().message(), too_deep);
  EXPECT_EQ(encoded_size(chain_of(kMaxBufferMapDepth + 1)).error().message(), too_deep);
  // Far deeper than any stack could follow: refused at the limit.
  Bytes deep;
  deep.text("");
  for (std::size_t i = 0; i < 200000; ++i) deep.u64(0).u64(1).u64(0);
  EXPECT_EQ(read_container_parts(deep.data).error().message(), too_deep);
}

// Random input never crashes the reader, and whatever it accepts encodes back to a prefix-free
// container that reads the same.
TEST(ContainerReader, RandomBytesAndRandomDamageNeverCrash) {
  std::mt19937_64 random(20240611);
  auto check = [](std::span<const std::uint8_t> bytes) {
    auto read = read_container_parts(bytes);
    if (read.is_error()) {
      EXPECT_TRUE(read.error().message() == "io error: unexpected end of file" ||
                  read.error().message() == "nested buffer map deeper than 256 levels")
          << read.error().message();
      return;
    }
    auto again = read_container_parts(encode_container(read->json_text, read->buffers).value());
    EXPECT_TRUE(same_maps(again.value().buffers, read->buffers));
  };
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes(random() % 96);
    // Small values, so that counts and lengths often fit the input.
    for (auto& b : bytes) b = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : random() % 3);
    check(bytes);
  }
  const std::vector<std::uint8_t> valid = encode_container("{\"Lir\":[]}", sample_map()).value();
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(random() % (valid.size() + 1)));
    if (!bytes.empty() && round % 2 == 0) bytes[random() % bytes.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
    check(bytes);
  }
}

}  // namespace
}  // namespace npu::container
