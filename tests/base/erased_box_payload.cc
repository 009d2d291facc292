// The complete payload types of the erased-box tests; every box of them is made here.
#include "tests/base/erased_box_payload.h"

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"

namespace npu::base::erased_box_test {

namespace {
// Every Payload constructor adds one and the destructor takes one off, so a reading that returns
// to an earlier value means the payloads made in between have all been destroyed.
int live = 0;
}

struct Payload {
  std::vector<std::string> items;
  Payload() { ++live; }
  Payload(std::vector<std::string> v) : items(std::move(v)) { ++live; }
  Payload(const Payload& other) : items(other.items) { ++live; }
  // A moved-from payload still counts until its own destructor runs, so a move adds one here and
  // the source's end takes it off again.
  Payload(Payload&& other) noexcept : items(std::move(other.items)) { ++live; }
  // Assignment neither starts nor ends an object, so both defaulted forms leave the count alone.
  Payload& operator=(const Payload&) = default;
  Payload& operator=(Payload&&) = default;
  ~Payload() { --live; }
  bool operator==(const Payload&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<Payload>("Payload", field("items", &Payload::items));
  }
};
void display(std::string& out, const Payload& payload) {
  out += "items:";
  for (const auto& item : payload.items) out += " " + item;
}

// No display overload exists for this type, so asking its box for display text panics, as the box
// tests expect.
struct Counter {
  int value = 0;
  bool operator==(const Counter&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return tuple_record<Counter>("Counter", field("0", &Counter::value));
  }
};

Holder make_holder(std::string name, std::vector<std::string> items, std::vector<int> counters) {
  Holder holder{std::move(name), Payload{std::move(items)}, {}};
  for (int n : counters) holder.counters.emplace_back(Counter{n});
  return holder;
}

std::vector<std::string>& items_of(Holder& holder) { return holder.inner->items; }

int live_payloads() { return live; }

Result<Holder> read_holder(std::string_view json_text) { return from_json_text<Holder>(json_text); }

}  // namespace npu::base::erased_box_test
