#pragma once
// DensePositions: where each key of a container sits, for keys that are index records (a struct
// whose `value` is the std::uint64_t index, such as a tensor or operator index). Graphs number
// their tensors and operators densely from 0, so positions live in a vector addressed by index;
// an index far beyond the entries (only a stored form can name one) goes to a small ordered side
// map instead, so memory stays proportional to the number of keys whatever indices a file holds.
// A container that drops or moves entries erases their keys and inserts the moved ones anew.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace npu::base {

template <class K>
class DensePositions {
 public:
  // The key's position, if it has one.
  std::optional<std::size_t> find(const K& key) const {
    // A far key stays in the side map when the vector later grows past it.
    if (key.value < dense_.size()) {
      const std::size_t stored = dense_[static_cast<std::size_t>(key.value)];
      if (stored != 0) return stored - 1;
    }
    if (far_.empty()) return std::nullopt;
    const auto found = far_.find(key);
    if (found == far_.end()) return std::nullopt;
    return found->second;
  }
  bool contains(const K& key) const { return find(key).has_value(); }

  // Records the position of a key not yet present; `count` is the number of keys with it.
  void insert(const K& key, std::size_t position, std::size_t count) {
    const std::uint64_t index = key.value;
    if (index <= dense_.size() || index < 2 * count + kSlack) {
      if (index >= dense_.size()) dense_.resize(static_cast<std::size_t>(index) + 1);
      dense_[static_cast<std::size_t>(index)] = position + 1;
    } else {
      far_.emplace(key, position);
    }
  }

  // Forgets the key's position. The vector keeps its length, so keys added later next to the
  // ones dropped still get dense positions.
  void erase(const K& key) {
    if (key.value < dense_.size()) dense_[static_cast<std::size_t>(key.value)] = 0;
    if (!far_.empty()) far_.erase(key);
  }

  void reserve(std::size_t count) { dense_.reserve(count); }
  void clear() {
    dense_.clear();
    far_.clear();
  }

 private:
  // The vector grows to an index adjacent to it, or within twice the keys: anything farther is
  // a sparse index that would cost memory for nothing.
  static constexpr std::size_t kSlack = 1024;

  // Position plus one per dense index; 0 where the index has none.
  std::vector<std::size_t> dense_;
  std::map<K, std::size_t> far_;
};

}  // namespace npu::base
