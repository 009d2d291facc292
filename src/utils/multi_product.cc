/*
 * Steps through index tuples like an odometer, keeping the tuple to be returned next in current_.
 */
#include "utils/multi_product.h"

#include <algorithm>
#include <utility>

namespace npu::utils {

MultiProduct::MultiProduct(std::vector<base::Range<std::uint64_t>> ranges)
    : ranges_(std::move(ranges)) {
  done_ = std::any_of(ranges_.begin(), ranges_.end(),
                      [](const auto& r) { return r.start >= r.end; });
  for (const auto& r : ranges_) current_.push_back(r.start);
}

std::optional<std::vector<std::uint64_t>> MultiProduct::next() {
  if (done_) return std::nullopt;
  std::vector<std::uint64_t> item = current_;
  // The last index that can still grow is raised and those after it restart. Ranges [0,2) and
  // [5,7) give (0,5), (0,6), (1,5), (1,6); running past the first range ends the product.
  for (std::size_t i = ranges_.size();; --i) {
    if (i == 0) {
      done_ = true;
      break;
    }
    if (current_[i - 1] + 1 < ranges_[i - 1].end) {
      ++current_[i - 1];
      break;
    }
    current_[i - 1] = ranges_[i - 1].start;
  }
  return item;
}

}  // namespace npu::utils
