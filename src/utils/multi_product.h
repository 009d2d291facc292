#pragma once
// The cartesian product of index ranges, one index per range in range order, row-major (the last
// range fastest). An empty range makes the product empty; no ranges give one empty item.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/range.h"

namespace npu::utils {

class MultiProduct {
 public:
  explicit MultiProduct(std::vector<base::Range<std::uint64_t>> ranges);
  // The next item, or nothing once the product is exhausted.
  std::optional<std::vector<std::uint64_t>> next();

 private:
  std::vector<base::Range<std::uint64_t>> ranges_;
  std::vector<std::uint64_t> current_;
  bool done_ = false;
};

inline MultiProduct multi_product(std::vector<base::Range<std::uint64_t>> ranges) {
  return MultiProduct(std::move(ranges));
}

}  // namespace npu::utils
