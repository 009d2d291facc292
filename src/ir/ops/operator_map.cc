#include "ir/ops/operator_map.h"

#include <algorithm>

#include "ir/graph/graph.h"

namespace npu::ir {

OperatorMap::OperatorMap(const OperatorMap& other) { copy_from(other); }

OperatorMap& OperatorMap::operator=(const OperatorMap& other) {
  if (this != &other) {
    clear();
    copy_from(other);
  }
  return *this;
}

OperatorMap::OperatorMap(OperatorMap&& other) noexcept
    : chunks_(std::move(other.chunks_)),
      size_(std::exchange(other.size_, 0)),
      positions_(std::move(other.positions_)) {
  other.clear();
}

OperatorMap& OperatorMap::operator=(OperatorMap&& other) noexcept {
  if (this != &other) {
    clear();
    chunks_ = std::move(other.chunks_);
    size_ = std::exchange(other.size_, 0);
    positions_ = std::move(other.positions_);
    other.clear();
  }
  return *this;
}

void OperatorMap::clear() {
  for (std::size_t position = 0; position < size_; ++position) std::destroy_at(&entry(position));
  chunks_.clear();
  size_ = 0;
  positions_.clear();
}

void OperatorMap::reserve(std::size_t count) {
  chunks_.reserve((count + kChunkSize - 1) / kChunkSize);
  positions_.reserve(count);
}

OperatorMap::iterator OperatorMap::find(OperatorIndex index) {
  const std::optional<std::size_t> position = positions_.find(index);
  return position ? iterator{this, *position} : end();
}

OperatorMap::const_iterator OperatorMap::find(OperatorIndex index) const {
  const std::optional<std::size_t> position = positions_.find(index);
  return position ? const_iterator{this, *position} : end();
}

std::pair<OperatorMap::iterator, bool> OperatorMap::emplace(OperatorIndex index, Operator op) {
  if (const std::optional<std::size_t> present = positions_.find(index)) {
    return {iterator{this, *present}, false};
  }
  const std::size_t position = size_;
  if (position % kChunkSize == 0) chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
  std::construct_at(&entry(position), index, std::move(op));
  ++size_;
  positions_.insert(index, position, size_);
  return {iterator{this, position}, true};
}

void OperatorMap::move_entry(std::size_t from, std::size_t to) {
  if (from == to) return;
  value_type& moving = entry(from);
  const OperatorIndex index = moving.first;
  std::construct_at(&entry(to), std::move(moving));
  std::destroy_at(&moving);
  positions_.erase(index);
  positions_.insert(index, to, to + 1);
}

void OperatorMap::drop_entry(std::size_t position) {
  positions_.erase(entry(position).first);
  std::destroy_at(&entry(position));
}

void OperatorMap::shrink_to(std::size_t count) {
  size_ = count;
  chunks_.resize((count + kChunkSize - 1) / kChunkSize);
}

void OperatorMap::copy_from(const OperatorMap& other) {
  reserve(other.size_);
  for (const value_type& e : other) emplace(e.first, e.second);
}

bool operator==(const OperatorMap& a, const OperatorMap& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

}  // namespace npu::ir
