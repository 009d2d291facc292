#pragma once
// A half-open range start..end. Debug form "2..5"; JSON form {"start":2,"end":5}.

#include "base/describe.h"

namespace npu::base {

template <class T>
struct Range {
  T start{};
  T end{};
  bool operator==(const Range&) const = default;
  static constexpr auto describe() {
    using namespace fields;
    return record<Range>("Range", field("start", &Range::start), field("end", &Range::end));
  }
};

}  // namespace npu::base
