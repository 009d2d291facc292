/*
 * Exercises a shared byte buffer whose handles share one storage until one of them writes. Tests
 * build buffers from fresh blocks, vectors, typed values or lent memory, then check through typed
 * slices and strided range views which bytes are reached and when a copy is made. Lent memory
 * comes with a hook that counts its releases, so the counter and the lent block must outlive the
 * last handle. Misuse of a slice or size is checked by the panic text, while a range that does not
 * fit is an error result. The last test checks the text dump, whose length depends on an
 * environment variable.
 */
#include "ir_common/tensor/buffer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/panic_text.h"

namespace npu::ir_common {
namespace {

using ::npu::testing::panic_text_of;

// Each byte equals its index, so an expected value can be read off its position. Values would wrap
// to 0 after 255; the lengths used here stop at 45.
std::vector<std::uint8_t> iota_bytes(std::size_t n) {
  std::vector<std::uint8_t> bytes(n);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
  return bytes;
}

std::string dump(const Buffer& buffer) {
  std::string out;
  display(out, buffer);
  return out;
}

// Counts releases of lent memory and records the arguments.
struct CountingHook final : ReleaseHook {
  // The counter is borrowed, so tests declare it before the buffer and it is destroyed after the
  // last handle.
  explicit CountingHook(int* calls) : calls(calls) {}
  // Both arguments are ignored and nothing is freed, because the lent bytes belong to a local
  // vector or array of the test.
  void release(std::byte*, std::size_t) noexcept override { ++*calls; }
  int* calls;
};

// Sets a variable for one scope and puts the earlier state back on exit; nullopt means unset,
// which differs from an empty value. The environment is shared by the whole process, so no other
// thread may use it meanwhile.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // Copied into a string before the change, since the pointer from getenv may not survive setenv
    // or unsetenv.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  // Only the pointer is kept, so the name must outlive this object.
  const char* name_;
  // Stays nullopt if the variable was not set, so that the destructor removes it instead of
  // leaving it empty.
  std::optional<std::string> old_;
};

TEST(Buffer, NewBlocksAreZeroFilledAndAligned) {
  Buffer buffer = Buffer::allocate(100);
  EXPECT_EQ(buffer.size(), 100u);
  // The capacity is the requested 100, not a value rounded up to the alignment.
  EXPECT_EQ(buffer.capacity(), 100u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer.storage().pointer()) % kBufferAlignment, 0u);
  for (std::byte b : buffer.as_bytes()) EXPECT_EQ(b, std::byte{0});
  EXPECT_EQ(Buffer().size(), 0u);
  EXPECT_EQ(Buffer().storage().kind(), StorageKind::Empty);
}

TEST(Buffer, VectorSpareCapacityIsCapacityAndZero) {
  std::vector<std::uint8_t> bytes = {1, 2, 3};
  bytes.reserve(64);
  Buffer buffer = Buffer::from_vec(std::move(bytes));
  EXPECT_EQ(buffer.size(), 3u);
  EXPECT_GE(buffer.capacity(), 64u);
  // Growing the size brings spare vector bytes into use. Index 40 lies past the three given values
  // and below the reserved 64, so it shows that the spare part was zeroed.
  buffer.set_size(buffer.capacity());
  EXPECT_EQ(buffer.as_bytes()[2], std::byte{3});
  EXPECT_EQ(buffer.as_bytes()[40], std::byte{0});
  EXPECT_EQ(panic_text_of([&] { buffer.set_size(buffer.capacity() + 1); }),
            "assertion failed: size <= self.capacity()");
}

TEST(Buffer, CopiesShareAndWritesCopyFirst) {
  Buffer first = Buffer::from_vec(iota_bytes(8));
  Buffer second = first;
  EXPECT_TRUE(second.shares_storage_with(first));
  EXPECT_EQ(first.storage().kind(), StorageKind::Vector);

  // The write through a shared handle must first give second its own block. Byte 7, which is not
  // written, shows that the rest of the contents came along.
  second.as_mut_slice<std::uint8_t>().set(0, 42);
  EXPECT_FALSE(second.shares_storage_with(first));
  EXPECT_EQ(first.as_slice<std::uint8_t>()[0], 0);
  EXPECT_EQ(second.as_slice<std::uint8_t>()[0], 42);
  EXPECT_EQ(second.as_slice<std::uint8_t>()[7], 7);

  // The only handle writes in place.
  const BufferStorage* before = &second.storage();
  second.as_mut_slice<std::uint8_t>().set(1, 43);
  EXPECT_EQ(&second.storage(), before);
}

TEST(Buffer, ForeignMemoryIsNeverWrittenAndReleasedOnce) {
  std::vector<std::uint8_t> lender = iota_bytes(16);
  int calls = 0;
  {
    Buffer buffer = Buffer::from_raw_parts(reinterpret_cast<std::byte*>(lender.data()),
                                           lender.size(), std::make_unique<CountingHook>(&calls));
    Buffer copy = buffer;
    EXPECT_EQ(buffer.as_bytes().data(), reinterpret_cast<std::byte*>(lender.data()));
    // Drops one of two references. The hook must wait, because buffer still reads the lent block.
    copy.take();
    EXPECT_EQ(calls, 0);
    // The only handle, yet the lent block is copied before the write.
    auto view = buffer.range_view_mut<std::uint8_t>({{4}, {}}, 2).value();
    view.fill(0xEE);
    // Making the private copy gave up the last reference to the lent block, so the hook has run
    // before buffer itself is gone.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.storage().kind(), StorageKind::Aligned);
    EXPECT_EQ(buffer.as_bytes()[2], std::byte{0xEE});
  }
  // Still 1: at the end of the scope the buffer held its own block, which has no hook.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(lender, iota_bytes(16));
}

TEST(Buffer, LastReferenceOnAnotherThreadReleases) {
  int calls = 0;
  std::byte block[4] = {};
  Buffer buffer = Buffer::from_raw_parts(block, 4, std::make_unique<CountingHook>(&calls));
  // The handle moves into the thread, so take drops the last reference there. The join orders that
  // release before the read of the plain int below.
  std::thread([moved = std::move(buffer)]() mutable { moved.take(); }).join();
  EXPECT_EQ(calls, 1);
}

TEST(Buffer, TakeLeavesOtherHandlesTheirBytes) {
  Buffer first = Buffer::from_slice(iota_bytes(4));
  Buffer second = first;
  second.take();
  EXPECT_EQ(second.size(), 0u);
  EXPECT_EQ(first.as_slice<std::uint8_t>().to_vec(), iota_bytes(4));
}

TEST(Buffer, TypedSlicesCheckTheWidth) {
  Buffer buffer = Buffer::from_values(std::vector<std::int32_t>{-1, 7});
  EXPECT_EQ(buffer.as_slice<std::int32_t>().to_vec(), (std::vector<std::int32_t>{-1, 7}));
  // The same 8 bytes make four 2-byte elements.
  EXPECT_EQ(buffer.as_slice<std::int16_t>().size(), 4u);

  // Six bytes are no whole number of 4-byte elements: 6 % 4 = 2 is the left value in the text. The
  // int32 case stops on this width check before its index is looked at, while int16 gives 3
  // elements and fails on index 3.
  Buffer six = Buffer::from_slice(iota_bytes(6));
  EXPECT_EQ(panic_text_of([&] { (void)six.as_slice<float>(); }),
            "assertion `left == right` failed\n  left: 2\n right: 0");
  EXPECT_EQ(panic_text_of([&] { (void)six.as_slice<std::int32_t>()[1]; }),
            "assertion `left == right` failed\n  left: 2\n right: 0");
  EXPECT_EQ(panic_text_of([&] { (void)six.as_slice<std::int16_t>()[3]; }),
            "index out of bounds: the len is 3 but the index is 3");
}

TEST(Buffer, FloatViewReadsTheLeadingValues) {
  Buffer buffer = Buffer::from_values(std::vector<double>{1.5, -2.0, 3.0});
  buffer.set_size(16);
  EXPECT_EQ(buffer.as_slice<double>().to_vec(), (std::vector<double>{1.5, -2.0}));
  buffer.set_size(0);
  EXPECT_TRUE(buffer.as_slice<double>().empty());
  // 12 bytes hold one and a half doubles, so the slice must stop instead of dropping the
  // remainder.
  buffer.set_size(12);
  EXPECT_NE(panic_text_of([&] { (void)buffer.as_slice<double>(); }), "no panic");
}

TEST(RangeView, ExtentIsCheckedAgainstTheBytesInUse) {
  // An empty stride list means rows are packed. The offset counts elements, so the range needs (1
  // + 6) * 4 = 28 bytes.
  ShapeWithStride layout{{2, 3}, {}};
  auto fails = Buffer::allocate(24).range_view<float>(layout, 1);
  ASSERT_TRUE(fails.is_error());
  EXPECT_EQ(fails.error().message(),
            "shape range(28) exceeds the buffer(24):\nShapeWithStride { shape: [2, 3], stride: [] }");

  Buffer fits = Buffer::from_values(std::vector<float>{0, 1, 2, 3, 4, 5, 6});
  auto view = fits.range_view<float>(layout, 1).value();
  // Position 1 + 1 * 3 + 2 = 6, the last of the seven values.
  EXPECT_EQ(view.get({1, 2}), 6.0f);
  EXPECT_EQ(view.to_vec(), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST(RangeView, StridedExtents) {
  struct Case {
    ShapeWithStride layout;
    std::size_t offset;
    std::size_t fits_in;  // the least size in bytes (u8 elements) that holds the range
  };
  const Case cases[] = {
      {{{2, 2}, {4, 1}}, 0, 6},    // 1 + 4 + 1
      {{{2, 0}, {4, 1}}, 9, 9},    // a size 0: nothing reached, only the offset must fit
      {{{}, {}}, 0, 1},            // rank 0: one element
      {{{3}, {0}}, 2, 3},          // broadcast stride
  };
  // Each layout must fit its least size and fail with one byte less, which pins the extent from
  // both sides.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fits_in);
    EXPECT_TRUE(Buffer::allocate(c.fits_in).range_view<std::uint8_t>(c.layout, c.offset).has_value());
    EXPECT_TRUE(Buffer::allocate(c.fits_in - (c.fits_in > 0 ? 1 : 0))
                    .range_view<std::uint8_t>(c.layout, c.offset)
                    .is_error());
  }
  Buffer bytes = Buffer::from_vec(iota_bytes(6));
  EXPECT_EQ(bytes.range_view<std::uint8_t>({{2, 2}, {4, 1}}, 0)->to_vec(),
            (std::vector<std::uint8_t>{0, 1, 4, 5}));
  EXPECT_EQ(bytes.range_view<std::uint8_t>({{}, {}}, 5)->get({}), 5);
}

TEST(RangeView, OverflowIsARangeErrorNotAWrap) {
  Buffer buffer = Buffer::allocate(64);
  // (2^63 + 1) * 2 wraps to 2: without checked arithmetic this would pass.
  auto wraps = buffer.range_view<std::uint16_t>({{(1ull << 63) + 1}, {}}, 0);
  ASSERT_TRUE(wraps.is_error());
  // rfind with position 0 tests for a prefix, leaving the printed layout after it open.
  EXPECT_EQ(wraps.error().message().rfind("shape range(overflow) exceeds the buffer(64):\n", 0), 0u);
  EXPECT_TRUE(buffer.range_view<std::uint8_t>({{3, 2}, {1ull << 62, 1}}, 0).is_error());
  // The offset alone is the largest size_t; adding the one element would wrap to 0.
  EXPECT_TRUE(buffer.range_view<std::uint8_t>({{1}, {}}, SIZE_MAX).is_error());
  // Shape and stride lists of different lengths are a misuse by the caller, so this panics where a
  // bad range returns an error.
  EXPECT_EQ(panic_text_of([&] { (void)buffer.range_view<std::uint8_t>({{1, 2}, {1}}, 0); }),
            "assertion `left == right` failed\n  left: 2\n right: 1");
}

TEST(RangeView, WriteViewCopiesOnlyAfterTheCheck) {
  Buffer first = Buffer::from_vec(iota_bytes(6));
  Buffer second = first;
  // Seven bytes do not fit in six. The refusal must come before the copy, or second would lose its
  // sharing for nothing.
  EXPECT_TRUE(second.range_view_mut<std::uint8_t>({{7}, {}}, 0).is_error());
  EXPECT_TRUE(second.shares_storage_with(first));

  // Size and stride count 2-byte elements, so index 1 is element 2, which is bytes 4 and 5. The
  // low byte 0xAA is stored first.
  auto view = second.range_view_mut<std::uint16_t>({{2}, {2}}, 0).value();
  view.set({1}, 0xBBAA);
  EXPECT_EQ(second.as_slice<std::uint8_t>().to_vec(), (std::vector<std::uint8_t>{0, 1, 2, 3, 0xAA, 0xBB}));
  EXPECT_EQ(first.as_slice<std::uint8_t>().to_vec(), iota_bytes(6));
}

TEST(RangeView, UnalignedStorageReadsWholeElements) {
  // Lent memory one byte in: every float straddles its natural alignment.
  const float values[3] = {1.5f, -2.25f, 8.0f};
  std::vector<std::uint8_t> bytes(1 + sizeof(values));
  std::memcpy(bytes.data() + 1, values, sizeof(values));
  int calls = 0;
  Buffer buffer = Buffer::from_raw_parts(reinterpret_cast<std::byte*>(bytes.data() + 1),
                                         sizeof(values), std::make_unique<CountingHook>(&calls));
  EXPECT_EQ(buffer.range_view<float>({{3}, {}}, 0)->to_vec(),
            (std::vector<float>(values, values + 3)));
  EXPECT_EQ(buffer.as_slice<float>()[2], 8.0f);
}

TEST(BufferDump, LinesOfTwentyBoundedByTheEnvironment) {
  Buffer buffer = Buffer::from_vec(iota_bytes(45));
  std::string line1 = "[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19]\n";
  std::string line2 = "[20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39]\n";
  std::string line3 = "[40, 41, 42, 43, 44]\n";
  {
    // Unset here, so a value from the environment the test runs in cannot change the result.
    ScopedEnv env(kBufferTraceLineLimitVar, std::nullopt);
    EXPECT_EQ(dump(buffer), line1 + line2 + line3);
    EXPECT_EQ(dump(Buffer()), "empty");
    EXPECT_EQ(dump(Buffer::from_vec(std::vector<std::uint8_t>{0, 1, 255})), "[0, 1, 255]\n");
  }
  {
    ScopedEnv env(kBufferTraceLineLimitVar, "2");
    EXPECT_EQ(dump(buffer), line1 + line2 + "......\n");
  }
  {
    // A limit equal to the number of lines cuts nothing, so no dots follow.
    ScopedEnv env(kBufferTraceLineLimitVar, "3");
    EXPECT_EQ(dump(buffer), line1 + line2 + line3);
  }
  {
    ScopedEnv env(kBufferTraceLineLimitVar, "0");
    EXPECT_EQ(dump(buffer), "......\n");
  }
  // Text that is no number, empty, negative or too large for the type must print as if the
  // variable were unset.
  for (const char* bad : {"abc", "", "-1", "99999999999999999999999"}) {
    ScopedEnv env(kBufferTraceLineLimitVar, bad);
    EXPECT_EQ(dump(buffer), line1 + line2 + line3) << bad;
  }
}

}  // namespace
}  // namespace npu::ir_common
