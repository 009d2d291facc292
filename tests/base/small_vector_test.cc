// SmallVector against std::vector as the model, at every length around the inline capacity: the
// same elements in the same order, stored inside the value exactly while they fit.

#include "base/small_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace npu::base {
namespace {

using Small = SmallVector<std::string, 3>;

bool stored_inside(const Small& v) {
  const auto at = reinterpret_cast<std::uintptr_t>(v.data());
  const auto object = reinterpret_cast<std::uintptr_t>(&v);
  return at >= object && at < object + sizeof v;
}

// Strings longer than the library's inline buffer, so a lost or doubled move shows.
std::vector<std::string> items(std::size_t count) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back("element number " + std::to_string(i));
  return out;
}

TEST(SmallVectorTest, HoldsWhatAVectorHoldsAndStaysInsideWhileItFits) {
  for (std::size_t count = 0; count <= 8; ++count) {
    for (bool reserved : {false, true}) {
      SCOPED_TRACE(::testing::Message() << count << " elements, reserved " << reserved);
      const std::vector<std::string> model = items(count);
      Small v;
      if (reserved) v.reserve(count);
      for (const std::string& item : model) v.push_back(item);
      EXPECT_EQ(v.size(), count);
      EXPECT_EQ(v.empty(), count == 0);
      EXPECT_EQ(stored_inside(v), count <= 3);
      EXPECT_EQ(v, model);
      EXPECT_EQ(std::vector<std::string>(v.begin(), v.end()), model);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(v[i], model[i]);

      Small copy = v;
      EXPECT_EQ(copy, v);
      EXPECT_EQ(stored_inside(copy), count <= 3);
      if (count > 0) {
        copy[0] = "changed";
        EXPECT_EQ(v[0], model[0]);  // the copy owns its elements
        EXPECT_FALSE(copy == v);
      }
      EXPECT_EQ(v.to_vector(), model);
      EXPECT_EQ(std::move(v).to_vector(), model);
    }
  }
}

TEST(SmallVectorTest, ComparesElementsNotCapacity) {
  Small spilled;
  spilled.reserve(10);
  Small plain;
  EXPECT_EQ(spilled, plain);
  spilled.push_back("a");
  plain.push_back("a");
  EXPECT_EQ(spilled, plain);
  plain.push_back("b");
  EXPECT_FALSE(spilled == plain);
  EXPECT_FALSE(plain == std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace npu::base
