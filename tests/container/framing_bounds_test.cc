// Counts and lengths read from a container reserve memory only within fixed bounds, whatever
// they say. The program's allocation functions are replaced here to record the largest request
// and the total requested while a measurement runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "container/framing.h"
#include "container/nested_buffer_map_codec.h"
#include "tests/container/container_fixtures.h"

namespace {

struct AllocationRecord {
  bool active = false;
  std::size_t largest = 0;
  std::size_t total = 0;
};
AllocationRecord allocations;

// Out of line, so that the compiler does not pair the replaced operators with malloc and free.
[[gnu::noinline]] void release(void* p) { std::free(p); }

[[gnu::noinline]] void* allocate_counted(std::size_t size) {
  if (allocations.active) {
    allocations.largest = std::max(allocations.largest, size);
    allocations.total += size;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* p = allocate_counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate_counted(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate_counted(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace npu::container {
namespace {

using fixtures::Bytes;

TEST(ContainerReaderBounds, HugeCountsAndLengthsReserveLittle) {
  constexpr std::uint64_t kHuge = std::uint64_t{1} << 63;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {"buffer count", Bytes().text("{}").u64(kHuge).u64(1).u64(2).raw({1, 2}).data},
      {"child count", Bytes().text("{}").u64(0).u64(kHuge).u64(5).u64(0).u64(0).data},
      {"data length", Bytes().text("{}").u64(1).u64(0).u64(std::uint64_t{1} << 62).raw({1, 2, 3}).data},
      {"text length", Bytes().u64(std::uint64_t{1} << 62).raw({'{', '}'}).data},
      {"nested child count", Bytes().text("").u64(0).u64(1).u64(0).u64(0).u64(kHuge).data},
  };
  for (const Case& c : cases) {
    allocations = AllocationRecord{true};
    auto read = read_container_parts(c.bytes);
    allocations.active = false;
    ASSERT_TRUE(read.is_error()) << c.what;
    EXPECT_EQ(read.error().message(), "io error: unexpected end of file") << c.what;
    // A table's reservation: 1 MiB of entries at most (hash tables keep a bucket array of about
    // one pointer an entry besides).
    EXPECT_LE(allocations.largest, std::size_t{1} << 20) << c.what;
    EXPECT_LE(allocations.total, std::size_t{2} << 20) << c.what;
  }
  // The measurement sees reservations: the counts above do reserve, up to their bounds.
  allocations = AllocationRecord{true};
  (void)read_container_parts(cases[0].bytes);
  allocations.active = false;
  EXPECT_GE(allocations.largest, kMaxReservedBufferEntries * sizeof(void*) / 2);
}

}  // namespace
}  // namespace npu::container
