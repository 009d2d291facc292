#pragma once
// A map from index records (a struct whose `value` is the std::uint64_t index, such as a tensor
// or operator index) to values, walked in ascending index order like an ordered tree map but
// found in constant time. Graphs number their tensors densely from 0, so the entries sit in
// slots addressed by index; an index far beyond the entries (only a stored form can name one)
// goes to a small ordered side map instead, so memory stays proportional to the number of
// entries whatever indices a file holds. The slots start at the chunk of the first entry, not at
// index 0: a map that only ever holds high indices (the top layer of a large graph's relations
// after a checkpoint) keeps them in slots too, and grows downwards as well as upwards.
//
// The slots are held in fixed-size chunks, each allocated when its first entry arrives and never
// moved, so a graph of many entries costs a few allocations rather than one per entry, and
// references to entries stay valid until the entry is erased, as with std::map. Iterators are
// forward iterators over (const key, value) pairs.

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

namespace npu::base {

template <class K, class V>
class DenseIndexMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<const K, V>;
  using size_type = std::size_t;

 private:
  using Side = std::map<K, std::unique_ptr<value_type>>;
  static constexpr std::size_t kChunkSize = 64;
  // The slots of 64 consecutive indices, and which of them hold an entry: walks over the keys
  // read the masks, not the entries.
  struct Chunk {
    std::uint64_t filled = 0;
    std::array<std::optional<value_type>, kChunkSize> slots;
  };

  template <bool Const>
  class Iter {
    using MapPtr = std::conditional_t<Const, const DenseIndexMap*, DenseIndexMap*>;
    using SideIt =
        std::conditional_t<Const, typename Side::const_iterator, typename Side::iterator>;

   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = DenseIndexMap::value_type;
    using difference_type = std::ptrdiff_t;
    using reference = std::conditional_t<Const, const value_type&, value_type&>;
    using pointer = std::conditional_t<Const, const value_type*, value_type*>;

    Iter() = default;
    Iter(MapPtr map, std::size_t slot, SideIt side) : map_(map), slot_(slot), side_(side) {}
    // iterator converts to const_iterator
    template <bool C = Const, class = std::enable_if_t<C>>
    Iter(const Iter<false>& other) : map_(other.map_), slot_(other.slot_), side_(other.side_) {}

    reference operator*() const { return on_slot() ? *map_->slot(slot_) : *side_->second; }
    pointer operator->() const { return &**this; }
    Iter& operator++() {
      if (on_slot()) {
        slot_ = map_->next_filled(slot_ + 1);
      } else {
        ++side_;
      }
      return *this;
    }
    Iter operator++(int) {
      Iter before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iter& other) const {
      return slot_ == other.slot_ && side_ == other.side_;
    }

   private:
    friend class DenseIndexMap;
    template <bool>
    friend class Iter;
    // Whether the current entry is the slot's: the smaller key of the two walks comes first.
    bool on_slot() const {
      if (slot_ == map_->slot_count_) return false;
      return side_ == map_->side_.end() || slot_ < side_->first.value;
    }

    MapPtr map_ = nullptr;
    std::size_t slot_ = 0;
    SideIt side_{};
  };

 public:
  using iterator = Iter<false>;
  using const_iterator = Iter<true>;

  DenseIndexMap() = default;
  DenseIndexMap(std::initializer_list<value_type> entries) {
    for (const value_type& entry : entries) insert_or_assign(entry.first, entry.second);
  }
  // A moved-from map is empty.
  DenseIndexMap(DenseIndexMap&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        first_chunk_(std::exchange(other.first_chunk_, 0)),
        slot_count_(std::exchange(other.slot_count_, 0)),
        side_(std::move(other.side_)),
        size_(std::exchange(other.size_, 0)),
        top_(std::exchange(other.top_, 0)) {
    other.chunks_.clear();
    other.side_.clear();
  }
  DenseIndexMap& operator=(DenseIndexMap&& other) noexcept {
    if (this != &other) {
      chunks_ = std::move(other.chunks_);
      first_chunk_ = std::exchange(other.first_chunk_, 0);
      slot_count_ = std::exchange(other.slot_count_, 0);
      side_ = std::move(other.side_);
      size_ = std::exchange(other.size_, 0);
      top_ = std::exchange(other.top_, 0);
      other.chunks_.clear();
      other.side_.clear();
    }
    return *this;
  }
  DenseIndexMap(const DenseIndexMap& other) { copy_from(other); }
  DenseIndexMap& operator=(const DenseIndexMap& other) {
    if (this != &other) {
      clear();
      copy_from(other);
    }
    return *this;
  }

  iterator begin() { return {this, next_filled(0), side_.begin()}; }
  iterator end() { return {this, slot_count_, side_.end()}; }
  const_iterator begin() const { return {this, next_filled(0), side_.begin()}; }
  const_iterator end() const { return {this, slot_count_, side_.end()}; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    chunks_.clear();
    first_chunk_ = 0;
    slot_count_ = 0;
    side_.clear();
    size_ = 0;
    top_ = 0;
  }

  const V* find_value(const K& key) const {
    const value_type* entry = find_entry(key);
    return entry == nullptr ? nullptr : &entry->second;
  }
  V* find_value(const K& key) {
    value_type* entry = find_entry(key);
    return entry == nullptr ? nullptr : &entry->second;
  }
  bool contains(const K& key) const { return find_entry(key) != nullptr; }

  iterator find(const K& key) {
    if (slot(key.value) != nullptr) return {this, key.value, side_.lower_bound(key)};
    auto side = side_.find(key);
    if (side == side_.end()) return end();
    return {this, next_filled(key.value), side};
  }
  const_iterator find(const K& key) const { return const_cast<DenseIndexMap*>(this)->find(key); }

  // The entry under the key; a missing key throws std::out_of_range as std::map::at does.
  V& at(const K& key) {
    V* found = find_value(key);
    if (found == nullptr) throw std::out_of_range("DenseIndexMap::at");
    return *found;
  }
  const V& at(const K& key) const { return const_cast<DenseIndexMap*>(this)->at(key); }

  V& operator[](const K& key) { return emplace(key).first->second; }

  template <class... Args>
  std::pair<iterator, bool> emplace(const K& key, Args&&... args) {
    if (find_entry(key) != nullptr) return {find(key), false};
    const std::uint64_t index = key.value;
    if (takes_slot(index)) {
      if (index >= slot_count_) slot_count_ = static_cast<std::size_t>(index) + 1;
      Chunk& chunk = chunk_for(index);
      chunk.slots[index % kChunkSize].emplace(std::piecewise_construct, std::forward_as_tuple(key),
                                              std::forward_as_tuple(std::forward<Args>(args)...));
      chunk.filled |= std::uint64_t{1} << (index % kChunkSize);
      top_ = std::max(top_, static_cast<std::size_t>(index) + 1);
    } else {
      side_.emplace(
          key, std::make_unique<value_type>(std::piecewise_construct, std::forward_as_tuple(key),
                                            std::forward_as_tuple(std::forward<Args>(args)...)));
    }
    ++size_;
    return {find(key), true};
  }
  template <class M>
  std::pair<iterator, bool> insert_or_assign(const K& key, M&& value) {
    if (V* found = find_value(key)) {
      *found = std::forward<M>(value);
      return {find(key), false};
    }
    return emplace(key, std::forward<M>(value));
  }

  std::size_t erase(const K& key) {
    if (slot(key.value) != nullptr) {
      Chunk& chunk = *chunks_[chunk_position(key.value)];
      chunk.slots[key.value % kChunkSize].reset();
      chunk.filled &= ~(std::uint64_t{1} << (key.value % kChunkSize));
      --size_;
      lower_top();
      return 1;
    }
    if (side_.empty() || side_.erase(key) == 0) return 0;
    --size_;
    return 1;
  }
  // Erases the entry and returns the iterator after it.
  iterator erase(iterator at) {
    iterator next = std::next(at);
    const K key = at->first;  // a copy: the entry dies during the erase
    erase(key);
    // The slot walk of `next` is unchanged; the side iterator of an erased side entry was
    // already advanced.
    return next;
  }

  iterator erase(iterator first, iterator last) {
    while (first != last) first = erase(first);
    return last;
  }

  // Calls f(key) for every key in ascending order, reading no entry.
  template <class F>
  void for_each_key(F&& f) const {
    auto side = side_.begin();
    for (std::size_t at = 0; at < chunks_.size(); ++at) {
      if (!chunks_[at]) continue;
      const std::uint64_t first = (first_chunk_ + at) * kChunkSize;
      for (std::uint64_t filled = chunks_[at]->filled; filled != 0; filled &= filled - 1) {
        const std::uint64_t index = first + static_cast<std::uint64_t>(std::countr_zero(filled));
        for (; side != side_.end() && side->first.value < index; ++side) f(side->first);
        f(K{index});
      }
    }
    for (; side != side_.end(); ++side) f(side->first);
  }

  // Erases every entry whose key satisfies pred(key), the slots in ascending order, then the
  // far entries; reads no entry it keeps. pred must not change the map. Returns how many went.
  // Should pred throw, the entries it judged stay judged and the exception goes on (the highest
  // slot is judged last, so the top needs lowering only once the slots are done).
  template <class Pred>
  std::size_t erase_keys_if(Pred&& pred) {
    const std::size_t before = size_;
    for (std::size_t at = 0; at < chunks_.size(); ++at) {
      if (!chunks_[at]) continue;
      Chunk& chunk = *chunks_[at];
      const std::uint64_t first = (first_chunk_ + at) * kChunkSize;
      for (std::uint64_t filled = chunk.filled; filled != 0; filled &= filled - 1) {
        const int bit = std::countr_zero(filled);
        if (!pred(K{first + static_cast<std::uint64_t>(bit)})) continue;
        chunk.slots[static_cast<std::size_t>(bit)].reset();
        chunk.filled &= ~(std::uint64_t{1} << bit);
        --size_;
      }
    }
    lower_top();
    for (auto side = side_.begin(); side != side_.end();) {
      if (pred(side->first)) {
        side = side_.erase(side);
        --size_;
      } else {
        ++side;
      }
    }
    return before - size_;
  }

  // The entry with the largest index, or null.
  const value_type* last() const {
    const value_type* dense = top_ > first_slot() ? slot(top_ - 1) : nullptr;
    if (side_.empty()) return dense;
    const value_type* sparse = side_.rbegin()->second.get();
    return dense == nullptr || dense->first < sparse->first ? sparse : dense;
  }

  friend bool operator==(const DenseIndexMap& a, const DenseIndexMap& b) {
    if (a.size_ != b.size_) return false;
    auto it = b.begin();
    for (const value_type& entry : a) {
      if (!(entry.first == it->first) || !(entry.second == it->second)) return false;
      ++it;
    }
    return true;
  }

 private:
  // Slots grow to an index adjacent to them, or while they span at most twice the entries plus
  // a slack: anything farther is a sparse index that would cost memory for nothing.
  static constexpr std::size_t kSlack = 1024;

  std::uint64_t first_slot() const { return first_chunk_ * kChunkSize; }
  // Brings top_ down past the slots emptied at the end.
  void lower_top() {
    while (top_ > first_slot() && slot(top_ - 1) == nullptr) --top_;
  }
  bool in_slots(std::uint64_t index) const {
    return index >= first_slot() && index < slot_count_;
  }
  std::size_t chunk_position(std::uint64_t index) const {
    return static_cast<std::size_t>(index / kChunkSize - first_chunk_);
  }
  // Whether a new entry under the index goes into a slot rather than the side map.
  bool takes_slot(std::uint64_t index) const {
    if (index == std::numeric_limits<std::uint64_t>::max()) return false;  // no end past it
    if (chunks_.empty() || in_slots(index)) return true;
    const std::uint64_t chunk = index / kChunkSize;
    const std::uint64_t end_chunk = first_chunk_ + chunks_.size();
    if (chunk + 1 >= first_chunk_ && chunk <= end_chunk) return true;  // adjacent
    const std::uint64_t span =
        (std::max(end_chunk, chunk + 1) - std::min<std::uint64_t>(first_chunk_, chunk)) *
        kChunkSize;
    return span < 2 * size_ + kSlack;
  }

  // The entry in the slot, or null.
  value_type* slot(std::uint64_t index) const {
    if (!in_slots(index)) return nullptr;
    const std::unique_ptr<Chunk>& chunk = chunks_[chunk_position(index)];
    if (!chunk || (chunk->filled >> (index % kChunkSize) & 1) == 0) return nullptr;
    return &*chunk->slots[index % kChunkSize];
  }
  // The chunk holding the slot, allocated on first use. Growing downwards makes room for as many
  // chunks as there are, so a map filled from its highest index down moves its pointers a
  // logarithmic number of times.
  Chunk& chunk_for(std::uint64_t index) {
    const std::uint64_t chunk = index / kChunkSize;
    if (chunks_.empty()) {
      first_chunk_ = static_cast<std::size_t>(chunk);
    } else if (chunk < first_chunk_) {
      const std::size_t room = std::max<std::size_t>(
          static_cast<std::size_t>(first_chunk_ - chunk),
          std::min<std::size_t>(chunks_.size(), first_chunk_));
      std::vector<std::unique_ptr<Chunk>> grown(room + chunks_.size());
      std::move(chunks_.begin(), chunks_.end(), grown.begin() + static_cast<std::ptrdiff_t>(room));
      chunks_ = std::move(grown);
      first_chunk_ -= room;
    }
    const std::size_t at = chunk_position(index);
    if (at >= chunks_.size()) chunks_.resize(at + 1);
    if (!chunks_[at]) chunks_[at] = std::make_unique<Chunk>();
    return *chunks_[at];
  }
  // The first filled slot at or after `from`, else the end of the slots; found through the
  // chunks' masks.
  std::size_t next_filled(std::uint64_t from) const {
    std::size_t i = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(from, first_slot()), slot_count_));
    while (i < slot_count_) {
      const std::unique_ptr<Chunk>& chunk = chunks_[chunk_position(i)];
      const std::uint64_t later =
          chunk ? chunk->filled & (~std::uint64_t{0} << (i % kChunkSize)) : 0;
      if (later != 0) {
        return i / kChunkSize * kChunkSize + static_cast<std::size_t>(std::countr_zero(later));
      }
      i = (i / kChunkSize + 1) * kChunkSize;
    }
    return slot_count_;
  }
  const value_type* find_entry(const K& key) const {
    if (const value_type* entry = slot(key.value)) return entry;
    if (side_.empty()) return nullptr;
    auto side = side_.find(key);
    return side == side_.end() ? nullptr : side->second.get();
  }
  value_type* find_entry(const K& key) {
    return const_cast<value_type*>(std::as_const(*this).find_entry(key));
  }
  void copy_from(const DenseIndexMap& other) {
    chunks_.resize(other.chunks_.size());
    for (std::size_t i = 0; i < other.chunks_.size(); ++i) {
      if (other.chunks_[i]) chunks_[i] = std::make_unique<Chunk>(*other.chunks_[i]);
    }
    first_chunk_ = other.first_chunk_;
    slot_count_ = other.slot_count_;
    for (const auto& [key, entry] : other.side_) {
      side_.emplace(key, std::make_unique<value_type>(*entry));
    }
    size_ = other.size_;
    top_ = other.top_;
  }

  // chunks_[i] holds the slots of chunk number first_chunk_ + i.
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t first_chunk_ = 0;
  // Indices from the first chunk's first slot up to below this are slots; the others live in
  // the side map.
  std::size_t slot_count_ = 0;
  Side side_;
  std::size_t size_ = 0;
  // One past the highest filled slot, so the last entry is found without walking the holes
  // that pruning leaves at the end of the slots.
  std::size_t top_ = 0;
};

// A set of index records with the same layout: a bit per index near the members, an ordered
// side set for far ones. For marking walks over a graph's tensors or operators.
template <class K>
class DenseIndexSet {
 public:
  // `expected` members are announced: indices up to about twice that many get bits whatever
  // order they come in (a walk from a graph's outputs meets the highest indices first).
  explicit DenseIndexSet(std::size_t expected = 0) : expected_(expected) {}

  // Returns whether the index was new.
  bool insert(const K& key) {
    const std::uint64_t index = key.value;
    if (index < bits_.size()) {
      if (bits_[index]) return false;
      bits_[index] = true;
    } else if (index < 2 * std::max(size_, expected_) + kSlack && side_.empty()) {
      bits_.resize(static_cast<std::size_t>(index) + 1);
      bits_[index] = true;
    } else if (!side_.insert(key).second) {
      return false;
    }
    ++size_;
    return true;
  }
  bool contains(const K& key) const {
    if (key.value < bits_.size()) return bits_[key.value];
    return !side_.empty() && side_.contains(key);
  }
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kSlack = 1024;
  std::vector<bool> bits_;
  std::set<K> side_;
  std::size_t size_ = 0;
  std::size_t expected_ = 0;
};

}  // namespace npu::base
