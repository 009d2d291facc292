#pragma once
// A number counted in units of an alignment that its type prescribes. The alignment is a property
// of the type, read from the process-wide configuration whenever it is needed: it is never stored
// and never written, so {"inner": n} is the whole stored form. Each user picks the carried number
// type (a signed byte offset, an unsigned register-file address, ...) and the rule that gives the
// alignment.

#include <fmt/format.h>

#include <cstdint>

#include "base/debug.h"
#include "base/describe.h"

namespace npu::tu {

template <class Number, class AlignmentRule>
struct AlignedNum {
  Number inner{};

  // The alignment of this type under the current configuration.
  static std::uint64_t alignment() { return AlignmentRule::alignment(); }

  bool operator==(const AlignedNum&) const = default;
  // The stored form and reader: {"inner": n}, other members ignored.
  static constexpr auto describe() {
    using namespace base::fields;
    return record<AlignedNum>("AlignedNum", field("inner", &AlignedNum::inner));
  }
};

// "AlignedNum(alignment: A, inner: N)", the alignment computed at printing and the number in its
// own compact debug form.
template <class Number, class AlignmentRule>
void debug_fmt(base::DebugFormatter& f, const AlignedNum<Number, AlignmentRule>& value) {
  f.write(fmt::format("AlignedNum(alignment: {}, inner: {})",
                      AlignedNum<Number, AlignmentRule>::alignment(),
                      base::debug_string(value.inner)));
}

// num_slices x num_clusters x 8: the unit of a shared output's offset.
struct SliceClusterAlignment {
  static std::uint64_t alignment();
};

}  // namespace npu::tu
