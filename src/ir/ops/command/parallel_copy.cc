/*
 * Renders parallel copies as text and defines the command's forms. Each layer appends to the
 * caller's string: the command prints its axes and bitmap, then hands every block to the range
 * printer, which shows source and destination as start and end. Nothing is validated here, so a
 * copy that would fail `verify` still prints.
 */
#include "ir/ops/command/parallel_copy.h"

#include <fmt/format.h>

#include <iterator>

#include "base/checked.h"
#include "base/forms_impl.h"

namespace npu::ir {
namespace {

// "(start..end)" of `size` indices from `offset`. Printing never fails: an end beyond the
// largest number shows as that number.
void display_copy_span(std::string& out, std::uint64_t offset, std::uint64_t size) {
  // Offset 2 with size 4 prints as (2..6); the end is exclusive.
  const std::uint64_t end = base::try_add(offset, size).value_or(UINT64_MAX);
  fmt::format_to(std::back_inserter(out), "({}..{})", offset, end);
}

void display_copy_range(std::string& out, const CommandParallelCopyRange& range) {
  display_copy_span(out, range.source_offset, range.size);
  out += " -> ";
  display_copy_span(out, range.destination_offset, range.size);
}

}  // namespace

void display(std::string& out, const ParallelCopyRanges& ranges) {
  out += "partitioning_range: ";
  display_copy_range(out, ranges.partitioning_range);
  out += ", in_slice_range: ";
  display_copy_range(out, ranges.in_slice_range);
}

// Ignores the formatter's style and writes the display text as one piece.
void debug_fmt(base::DebugFormatter& f, const ParallelCopyRanges& ranges) {
  std::string text;
  display(text, ranges);
  f.write(text);
}

void display(std::string& out, const CommandParallelCopy& copy) {
  fmt::format_to(std::back_inserter(out),
                 "partitioning_axis: {}\nin_slice_axis: {}\ncluster_disable_bitmap: {:032b}\n"
                 "range_from_input: ",
                 copy.partitioning_axis.inner, copy.in_slice_axis.inner,
                 copy.cluster_disable_bitmap);
  display(out, copy.range_from_input);
  out += "\nranges_from_output: [";
  for (std::size_t i = 0; i < copy.ranges_from_output.size(); ++i) {
    // The separator goes before every block but the first, so an empty list prints as [].
    if (i != 0) out += ", ";
    display(out, copy.ranges_from_output[i]);
  }
  out += ']';
}

NPU_DEFINE_FORMS(CommandParallelCopy)

}  // namespace npu::ir
