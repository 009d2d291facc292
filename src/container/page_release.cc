#include "container/page_release.h"

#include <sys/mman.h>
#include <unistd.h>

namespace npu::container {
namespace {

constexpr std::uintptr_t kLeastRelease = std::uintptr_t{1} << 20;

std::uintptr_t page_size() {
  static const auto size = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

PageRelease::PageRelease(const std::uint8_t* start) {
  const auto address = reinterpret_cast<std::uintptr_t>(start);
  released_ = (address + page_size() - 1) & ~(page_size() - 1);
}

void PageRelease::read_before(const std::uint8_t* end) {
  const std::uintptr_t limit = reinterpret_cast<std::uintptr_t>(end) & ~(page_size() - 1);
  if (limit < released_ + kLeastRelease) return;
  // Private anonymous memory, so the pages read back as zeros: never again, by this reader's
  // contract. A failure leaves them in place, which costs memory only.
  ::madvise(reinterpret_cast<void*>(released_), limit - released_, MADV_DONTNEED);
  released_ = limit;
}

}  // namespace npu::container
