/*
 * Gives the contraction's segment records their text, debug and JSON forms. A register-file
 * segment prints by handing each of its lists to one helper, which prints the axis segments one by
 * one. The debug forms reuse that text, while JSON goes through describe(), so a change to the
 * printed wording leaves stored data readable.
 */
#include "tu/records/segments.h"

#include <fmt/format.h>

#include <iterator>

#include "base/forms_impl.h"

namespace npu::tu {

namespace {

// Writes the separator before each segment but the first, so an empty list adds nothing and shows
// as "[]" in the caller's text.
void display_axis_segments(std::string& out, const std::vector<AxisSegment>& segments) {
  bool first = true;
  for (const AxisSegment& segment : segments) {
    if (!first) out += ", ";
    first = false;
    display(out, segment);
  }
}

}  // namespace

void display(std::string& out, const AxisSegment& segment) {
  out += "AxisSegment(";
  ir_common::display(out, segment.axis);
  // The end is printed exactly even where offset + size passes 64 bits.
  const unsigned __int128 end = static_cast<unsigned __int128>(segment.offset) + segment.size;
  // Offset 8, size 4 and rpad 2 print as "[8..12], rpad=2)" after the axis: the end is exclusive
  // and does not count the padding.
  fmt::format_to(std::back_inserter(out), "[{}..{}], rpad={})", segment.offset, end, segment.rpad);
}

void display(std::string& out, const RegisterFileSegment& segment) {
  out += "RegisterFileSegment(common=[";
  display_axis_segments(out, segment.common_segment_info);
  out += "], trf_only=[";
  display_axis_segments(out, segment.trf_only_info);
  out += "], vrf_only=[";
  display_axis_segments(out, segment.vrf_only_info);
  out += "], replace_trf=";
  out += segment.replace_trf ? "true" : "false";
  out += ')';
}

// The text is built in a string first because display appends to a string, not to a formatter.
void debug_fmt(base::DebugFormatter& f, const AxisSegment& value) {
  std::string text;
  display(text, value);
  f.write(text);
}

void write_json(base::JsonWriter& w, const AxisSegment& value) {
  base::json_write_detail::write_described(w, value);
}

// Reads the fields that describe() names, the same list write_json uses, so a field added there is
// both written and read.
base::Result<AxisSegment, base::FromValueError> read_json(const base::JsonValue& value,
                                                          base::Tag<AxisSegment>) {
  return base::json_read_detail::read_described<AxisSegment>(value);
}

void debug_fmt(base::DebugFormatter& f, const RegisterFileSegment& value) {
  std::string text;
  display(text, value);
  f.write(text);
}

void write_json(base::JsonWriter& w, const RegisterFileSegment& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<RegisterFileSegment, base::FromValueError> read_json(const base::JsonValue& value,
                                                                  base::Tag<RegisterFileSegment>) {
  return base::json_read_detail::read_described<RegisterFileSegment>(value);
}

// Only this record takes its forms from the macro; the two above define theirs by hand because
// their debug form is the display text.
NPU_DEFINE_FORMS(EinsumSegmentInfo)

base::Result<AxisSegment, base::FromValueError> AxisSegment::from_value(
    const base::JsonValue& value) {
  return base::from_value<AxisSegment>(value);
}

base::Result<RegisterFileSegment, base::FromValueError> RegisterFileSegment::from_value(
    const base::JsonValue& value) {
  return base::from_value<RegisterFileSegment>(value);
}

base::Result<EinsumSegmentInfo, base::FromValueError> EinsumSegmentInfo::from_value(
    const base::JsonValue& value) {
  return base::from_value<EinsumSegmentInfo>(value);
}

}  // namespace npu::tu
