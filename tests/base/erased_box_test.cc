// ErasedBox: a record holding payloads that this file only declares is copied, compared,
// printed, written, displayed and released through the operations bound where they were made.
#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/base/erased_box_payload.h"
#include "tests/support/panic_text.h"

namespace npu::base::erased_box_test {
namespace {

std::string json_of(const Holder& holder) {
  JsonWriter w;
  json_write(w, holder);
  return w.take();
}

TEST(ErasedBox, CopyIsDeepAndReleasesEveryPayload) {
  const int before = live_payloads();
  {
    Holder source = make_holder("a", {"x", "y"}, {1, 2});
    Holder copy = source;
    EXPECT_EQ(live_payloads(), before + 2);
    EXPECT_EQ(copy, source);
    items_of(copy).push_back("z");
    EXPECT_NE(copy, source);
    EXPECT_EQ(items_of(source), (std::vector<std::string>{"x", "y"}));
    // Assigning over a box releases its old payload; assigning a box from inside its own
    // pointee's owner keeps the new one alive.
    copy = source;
    EXPECT_EQ(copy, source);
    copy = make_holder("b", {});
    EXPECT_EQ(live_payloads(), before + 2);
  }
  EXPECT_EQ(live_payloads(), before);
}

TEST(ErasedBox, EqualityComparesEveryPayload) {
  const Holder base = make_holder("a", {"x"}, {1});
  EXPECT_EQ(base, make_holder("a", {"x"}, {1}));
  EXPECT_NE(base, make_holder("a", {"x", "x"}, {1}));
  EXPECT_NE(base, make_holder("a", {"x"}, {2}));
  EXPECT_NE(base, make_holder("a", {"x"}, {}));
}

TEST(ErasedBox, FormsAreThePayloadsOwn) {
  const Holder holder = make_holder("h", {"x"}, {3});
  EXPECT_EQ(debug_string(holder),
            "Holder { name: \"h\", inner: Payload { items: [\"x\"] }, counters: [Counter(3)] }");
  EXPECT_EQ(debug_string(holder, true),
            "Holder {\n    name: \"h\",\n    inner: Payload {\n        items: [\n            \"x\",\n"
            "        ],\n    },\n    counters: [\n        Counter(\n            3,\n        ),\n    ],\n}");
  EXPECT_EQ(json_of(holder), R"({"name":"h","inner":{"items":["x"]},"counters":[3]})");
  std::string shown;
  holder.inner.display_into(shown);
  EXPECT_EQ(shown, "items: x");
  EXPECT_EQ(testing::panic_text_of([&] {
              std::string out;
              holder.counters[0].display_into(out);
            }),
            "no display form for this boxed value");
}

TEST(ErasedBox, ReadsBackWhereThePayloadIsComplete) {
  const Holder holder = make_holder("h", {"x", "y"}, {4, 5});
  auto read = read_holder(json_of(holder));
  ASSERT_TRUE(read.has_value()) << read.error().to_string();
  EXPECT_EQ(*read, holder);
  auto bad = read_holder(R"({"name":"h","inner":{"items":[1]},"counters":[]})");
  ASSERT_TRUE(bad.is_error());
}

TEST(ErasedBox, MovedFromBoxStopsInsteadOfDereferencing) {
  Holder holder = make_holder("h", {"x"});
  Holder taken = std::move(holder);
  EXPECT_EQ(items_of(taken), std::vector<std::string>{"x"});
  EXPECT_EQ(testing::panic_text_of([&] { (void)debug_string(holder); }), "use of a moved-from Box");
  holder = taken;  // a moved-from box may be assigned to
  EXPECT_EQ(holder, taken);
}

}  // namespace
}  // namespace npu::base::erased_box_test
