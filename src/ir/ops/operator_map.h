#pragma once
// OperatorMap: the operators of a group keyed by index, walked in insertion order.
//
// Graphs add operators one by one under growing indices, up to hundreds of thousands of them, so
// the layout is built for that: entries sit in fixed-size chunks (adding one never moves the
// others, so references to entries stay valid until the map is replaced or cleared), and an
// index is found through a vector of positions addressed by index. An index far beyond the
// entries (only a stored form can name one) goes to a small ordered side map, so memory stays
// proportional to the number of entries whatever indices a file holds.
//
// Iterators are forward iterators over (index, operator) pairs; the pair is read-only and the
// operator of a mutable iterator is reached through value(), so an entry's index never changes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/dense_positions.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_index.h"

namespace npu::ir {

class OperatorMap {
 public:
  using key_type = OperatorIndex;
  using mapped_type = Operator;
  using value_type = std::pair<OperatorIndex, Operator>;
  using size_type = std::size_t;

 private:
  template <bool Const>
  class Iter {
    using MapPtr = std::conditional_t<Const, const OperatorMap*, OperatorMap*>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = OperatorMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = const value_type&;
    using pointer = const value_type*;

    Iter() = default;
    Iter(MapPtr map, std::size_t position) : map_(map), position_(position) {}
    // iterator converts to const_iterator
    template <bool C = Const, class = std::enable_if_t<C>>
    Iter(const Iter<false>& other) : map_(other.map_), position_(other.position_) {}

    reference operator*() const { return map_->entry(position_); }
    pointer operator->() const { return &map_->entry(position_); }
    // The operator, writable through a mutable iterator.
    std::conditional_t<Const, const Operator&, Operator&> value() const {
      return map_->entry(position_).second;
    }
    Iter& operator++() {
      ++position_;
      return *this;
    }
    Iter operator++(int) {
      Iter before = *this;
      ++position_;
      return before;
    }
    bool operator==(const Iter& other) const { return position_ == other.position_; }

   private:
    template <bool>
    friend class Iter;
    MapPtr map_ = nullptr;
    std::size_t position_ = 0;
  };

 public:
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  OperatorMap() = default;
  OperatorMap(const OperatorMap& other);
  OperatorMap& operator=(const OperatorMap& other);
  // A moved-from map is empty.
  OperatorMap(OperatorMap&& other) noexcept;
  OperatorMap& operator=(OperatorMap&& other) noexcept;
  ~OperatorMap() { clear(); }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear();
  // Room for `count` entries without further chunk or position growth.
  void reserve(std::size_t count);

  iterator find(OperatorIndex index);
  const_iterator find(OperatorIndex index) const;
  bool contains(OperatorIndex index) const { return positions_.contains(index); }

  // Adds the entry at the end unless the index is present; returns where it is and whether it
  // was added.
  std::pair<iterator, bool> emplace(OperatorIndex index, Operator op);

  // Keeps the entries for which keep(index, operator) holds, in their order, in one walk: each
  // entry dropped is destroyed as it is met, each kept one moved down to its new place. A prune
  // often keeps few of many, and a walk that came back to destroy them would read them twice.
  // Should keep throw, the entries not yet judged stay and the exception goes on.
  template <class Keep>
  void retain(Keep&& keep) {
    std::size_t kept = 0;
    std::size_t position = 0;
    try {
      for (; position < size_; ++position) {
        const value_type& current = entry(position);
        if (keep(current.first, std::as_const(current.second))) {
          move_entry(position, kept++);
        } else {
          drop_entry(position);
        }
      }
    } catch (...) {
      for (; position < size_; ++position) move_entry(position, kept++);
      shrink_to(kept);
      throw;
    }
    shrink_to(kept);
  }

  // Same entries in the same order.
  friend bool operator==(const OperatorMap& a, const OperatorMap& b);

 private:
  // Entries per chunk: 64 operators of about 256 bytes, a chunk small enough to be recycled by
  // the allocator rather than mapped afresh.
  static constexpr std::size_t kChunkSize = 64;
  // Room for one entry; the map constructs and destroys the entries of positions below size_.
  union Slot {
    Slot() {}
    ~Slot() {}
    value_type entry;
  };
  static_assert(std::is_nothrow_move_constructible_v<value_type>);
  using Chunk = std::unique_ptr<Slot[]>;

  value_type& entry(std::size_t position) const {
    return chunks_[position / kChunkSize][position % kChunkSize].entry;
  }
  void copy_from(const OperatorMap& other);
  // Steps of retain: the entry at `from` moves to the free slot `to` (nothing when equal); the
  // entry at `position` is destroyed; the map ends after `count` entries.
  void move_entry(std::size_t from, std::size_t to);
  void drop_entry(std::size_t position);
  void shrink_to(std::size_t count);

  std::vector<Chunk> chunks_;
  std::size_t size_ = 0;
  base::DensePositions<OperatorIndex> positions_;
};

}  // namespace npu::ir
