#pragma once
// A map from index records (a struct whose `value` is the std::uint64_t index, such as a tensor
// or operator index) to values, walked in ascending index order like an ordered tree map but
// found in constant time. Graphs number their tensors densely from 0, so the entries sit in a
// vector of slots addressed by index; an index far beyond the entries (only a stored form can
// name one) goes to a small ordered side map instead, so memory stays proportional to the
// number of entries whatever indices a file holds. When the slots grow over side entries, those
// move into the slots: side keys always lie past the slots, so no lookup walks empty slots.
//
// Each entry is allocated on its own: references to entries stay valid until the entry is
// erased, as with std::map. Iterators are forward iterators over (const key, value) pairs.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <map>
#include <memory>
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
  using Slot = std::unique_ptr<value_type>;
  using Side = std::map<K, Slot>;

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

    reference operator*() const { return on_slot() ? *map_->slots_[slot_] : *side_->second; }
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
      if (slot_ == map_->slots_.size()) return false;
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
      : slots_(std::move(other.slots_)),
        side_(std::move(other.side_)),
        size_(std::exchange(other.size_, 0)),
        top_(std::exchange(other.top_, 0)) {
    other.slots_.clear();
    other.side_.clear();
  }
  DenseIndexMap& operator=(DenseIndexMap&& other) noexcept {
    if (this != &other) {
      slots_ = std::move(other.slots_);
      side_ = std::move(other.side_);
      size_ = std::exchange(other.size_, 0);
      top_ = std::exchange(other.top_, 0);
      other.slots_.clear();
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
  iterator end() { return {this, slots_.size(), side_.end()}; }
  const_iterator begin() const { return {this, next_filled(0), side_.begin()}; }
  const_iterator end() const { return {this, slots_.size(), side_.end()}; }

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void clear() {
    slots_.clear();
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
    if (key.value < slots_.size() && slots_[key.value]) {
      return {this, key.value, side_.lower_bound(key)};
    }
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
    place(key, std::make_unique<value_type>(std::piecewise_construct, std::forward_as_tuple(key),
                                            std::forward_as_tuple(std::forward<Args>(args)...)));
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
    if (key.value < slots_.size() && slots_[key.value]) {
      slots_[key.value].reset();
      --size_;
      while (top_ > 0 && !slots_[top_ - 1]) --top_;
      return 1;
    }
    if (side_.erase(key) == 0) return 0;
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

  // The entry with the largest index, or null.
  const value_type* last() const {
    const value_type* dense = top_ > 0 ? slots_[top_ - 1].get() : nullptr;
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
  // Slots grow to an index adjacent to them, or within twice the entries: anything farther is
  // a sparse index that would cost memory for nothing.
  static constexpr std::size_t kSlack = 1024;

  // The first filled slot at or after `from`, else the end of the slots.
  std::size_t next_filled(std::uint64_t from) const {
    if (from >= slots_.size()) return slots_.size();
    std::size_t i = static_cast<std::size_t>(from);
    while (i < slots_.size() && !slots_[i]) ++i;
    return i;
  }
  const value_type* find_entry(const K& key) const {
    if (key.value < slots_.size() && slots_[key.value]) return slots_[key.value].get();
    if (side_.empty()) return nullptr;
    auto side = side_.find(key);
    return side == side_.end() ? nullptr : side->second.get();
  }
  value_type* find_entry(const K& key) {
    return const_cast<value_type*>(std::as_const(*this).find_entry(key));
  }
  // Stores a new entry for a key present nowhere.
  void place(const K& key, Slot entry) {
    const std::uint64_t index = key.value;
    if (index < slots_.size() || index == slots_.size() || index < 2 * size_ + kSlack) {
      if (index >= slots_.size()) grow_slots(static_cast<std::size_t>(index) + 1);
      slots_[index] = std::move(entry);
      top_ = std::max(top_, static_cast<std::size_t>(index) + 1);
    } else {
      side_.emplace(key, std::move(entry));
    }
    ++size_;
  }
  // Side entries the new slots cover move into them: every side key then lies past the slots,
  // so finding a side entry never walks the empty slots below it.
  void grow_slots(std::size_t count) {
    slots_.resize(count);
    while (!side_.empty() && side_.begin()->first.value < count) {
      auto node = side_.extract(side_.begin());
      const std::size_t index = static_cast<std::size_t>(node.key().value);
      slots_[index] = std::move(node.mapped());
      top_ = std::max(top_, index + 1);
    }
  }
  void copy_from(const DenseIndexMap& other) {
    slots_.resize(other.slots_.size());
    for (std::size_t i = 0; i < other.slots_.size(); ++i) {
      if (other.slots_[i]) slots_[i] = std::make_unique<value_type>(*other.slots_[i]);
    }
    for (const auto& [key, entry] : other.side_) {
      side_.emplace(key, std::make_unique<value_type>(*entry));
    }
    size_ = other.size_;
    top_ = other.top_;
  }

  std::vector<Slot> slots_;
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
