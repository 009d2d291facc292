#pragma once
// The fixture of the erased-box tests: a record holding a payload that the test file itself
// never sees defined. Boxes are made, and JSON read, only in erased_box_payload.cc.

#include <string>
#include <vector>

#include "base/box.h"
#include "base/describe.h"
#include "base/result.h"

namespace npu::base::erased_box_test {

struct Payload;   // a record with a display form
struct Counter;   // a number without one

struct Holder {
  std::string name;
  ErasedBox<Payload> inner;
  std::vector<ErasedBox<Counter>> counters;
  bool operator==(const Holder&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<Holder>("Holder", field("name", &Holder::name), field("inner", &Holder::inner),
                          field("counters", &Holder::counters));
  }
};

Holder make_holder(std::string name, std::vector<std::string> items,
                   std::vector<int> counters = {});
// The payload's items, changeable in place.
std::vector<std::string>& items_of(Holder& holder);
// Payloads alive now: made and not yet released.
int live_payloads();
Result<Holder> read_holder(std::string_view json_text);

}  // namespace npu::base::erased_box_test
