/*
 * Lookups go through the two virtual find functions, whose null result becomes an error value in
 * try_get and a stop in get and get_mut, with one shared text. Buffers travel in a pair of calls:
 * take_buffers moves them into a table keyed by index while the tensors stay in the map, and
 * restore_buffers hands them back by the same index.
 */
#include "ir_common/tensor/map.h"

#include <fmt/format.h>

#include <iterator>
#include <string>
#include <vector>

#include "base/check.h"
#include "base/panic.h"

namespace npu::ir_common {
namespace {

std::string missing_tensor(TensorIndex index) {
  return fmt::format("no tensor exists for {}", index.value);
}

}  // namespace

base::Result<const TensorLike*> TensorLookup::try_get(TensorIndex index) const {
  if (const TensorLike* tensor = find_tensor(index)) return tensor;
  return base::make_error(missing_tensor(index));
}

const TensorLike& TensorLookup::get(TensorIndex index) const {
  if (const TensorLike* tensor = find_tensor(index)) return *tensor;
  base::panic(missing_tensor(index));
}

TensorLike& TensorLookup::get_mut(TensorIndex index) {
  if (TensorLike* tensor = find_tensor_mut(index)) return *tensor;
  base::panic(missing_tensor(index));
}

const TensorLike* TensorLikeMap::find_tensor(TensorIndex index) const {
  return inner.map.find_value(index);
}

TensorLike* TensorLikeMap::find_tensor_mut(TensorIndex index) {
  return inner.map.find_value(index);
}

TensorIndex TensorLikeMap::push(TensorLike tensor) {
  TensorIndex index{0};
  // Counts on from the largest index present, not from the number of tensors: with indices 0 and 7
  // the new one is 8, and the gap stays.
  if (const auto* entry = inner.map.last()) {
    std::uint64_t last = entry->first.value;
    // The index after the largest one has no successor: refuse rather than overwrite tensor 0.
    if (last == UINT64_MAX) base::panic("no tensor index left after 18446744073709551615");
    index.value = last + 1;
  }
  inner.map.insert_or_assign(index, std::move(tensor));
  return index;
}

void TensorLikeMap::truncate(std::uint64_t n) {
  // n counts tensors, not index values: indices 2, 5 and 9 with n = 2 lose 9. Returning here also
  // keeps std::next from stepping past the end.
  if (n >= inner.map.size()) return;
  inner.map.erase(std::next(inner.map.begin(), static_cast<std::ptrdiff_t>(n)), inner.map.end());
}

BufferTable TensorLikeMap::take_buffers() {
  BufferTable table;
  for (auto& [index, tensor] : inner.map) {
    Buffer taken = std::exchange(tensor.buffer, Buffer());
    table.insert_or_assign(index.value, std::move(taken));
  }
  return table;
}

base::Status TensorLikeMap::restore_buffers(BufferTable buffers) {
  // Entries leave the table as they are given, so on failure the rest go with the table.
  while (!buffers.empty()) {
    // The extracted node owns both key and buffer, so the key can still be named in the error once
    // the entry has left the table. The table is unordered, so which entries were given before a
    // failure is unspecified; those already given stay with their tensors.
    auto node = buffers.extract(buffers.begin());
    TensorLike* tensor = find_tensor_mut(TensorIndex{node.key()});
    if (tensor == nullptr) return base::make_error(missing_tensor(TensorIndex{node.key()}));
    NPU_TRY(tensor->set_buffer(std::move(node.mapped())));
  }
  return {};
}

}  // namespace npu::ir_common
