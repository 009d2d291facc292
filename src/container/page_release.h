#pragma once
// PageRelease: hands the memory of input that a reader has passed back to the system, in whole
// pages, for input read once from front to back that nobody reads again (container bytes the
// caller gave up). Pages come back as zeros if touched again; nothing before the start is given
// back, nor a page that also holds bytes before it.

#include <cstddef>
#include <cstdint>

namespace npu::container {

class PageRelease {
 public:
  // Gives back nothing before `start`, a byte of the input.
  explicit PageRelease(const std::uint8_t* start);

  // Everything before `end`, a byte of the input past the start, is read for the last time.
  // Pages go back a megabyte or more at a time.
  void read_before(const std::uint8_t* end);

 private:
  std::uintptr_t released_;  // a page boundary: the pages before it (from the start) are back
};

}  // namespace npu::container
