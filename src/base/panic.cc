#include "base/panic.h"

#include <fmt/format.h>

namespace npu::base {

void panic(std::string message) { throw Panic(std::move(message)); }

void panic_index(std::size_t index, std::size_t len) {
  panic(fmt::format("index out of bounds: the len is {} but the index is {}", len, index));
}

}  // namespace npu::base
