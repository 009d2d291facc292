#pragma once
// Byte strings of containers written by hand, and the comparison of nested buffer maps.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ir_common/tensor/nested_buffer_map.h"

namespace npu::container::fixtures {

// Appends little-endian 64-bit numbers and raw bytes.
struct Bytes {
  std::vector<std::uint8_t> data;
  Bytes& u64(std::uint64_t n) {
    for (int i = 0; i < 8; ++i) data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
    return *this;
  }
  Bytes& raw(std::vector<std::uint8_t> bytes) {
    data.insert(data.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Bytes& text(std::string_view text) {
    u64(text.size());
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
};

inline ir_common::Buffer buffer_of(std::vector<std::uint8_t> bytes) {
  return ir_common::Buffer::from_vec(std::move(bytes));
}

// Same keys and the same bytes in every buffer, at every level.
inline bool same_maps(const ir_common::NestedBufferMap& a, const ir_common::NestedBufferMap& b) {
  if (a.buffers.size() != b.buffers.size() || a.children.size() != b.children.size()) return false;
  for (const auto& [key, buffer] : a.buffers) {
    auto it = b.buffers.find(key);
    if (it == b.buffers.end()) return false;
    auto x = buffer.as_bytes();
    auto y = it->second.as_bytes();
    if (!std::equal(x.begin(), x.end(), y.begin(), y.end())) return false;
  }
  for (const auto& [key, child] : a.children) {
    auto it = b.children.find(key);
    if (it == b.children.end() || !same_maps(child, it->second)) return false;
  }
  return true;
}

// A map with buffers and children two levels deep, keys out of order and an empty buffer.
inline ir_common::NestedBufferMap sample_map() {
  ir_common::NestedBufferMap grandchild;
  grandchild.buffers.emplace(0, buffer_of({9, 9, 9}));
  ir_common::NestedBufferMap child;
  child.children.emplace(4, std::move(grandchild));
  child.children.emplace(1, ir_common::NestedBufferMap());
  ir_common::NestedBufferMap root;
  root.buffers.emplace(12, buffer_of({1, 2, 3, 4}));
  root.buffers.emplace(3, buffer_of({}));
  root.buffers.emplace(7, buffer_of({5}));
  root.children.emplace(2, std::move(child));
  return root;
}

// A chain of `levels` maps, each the only child (key 0) of the one above.
inline ir_common::NestedBufferMap chain_of(std::size_t levels) {
  ir_common::NestedBufferMap map;
  for (std::size_t i = 1; i < levels; ++i) {
    ir_common::NestedBufferMap parent;
    parent.children.emplace(0, std::move(map));
    map = std::move(parent);
  }
  return map;
}

}  // namespace npu::container::fixtures
