/*
 * Gives a contraction its JSON, debug and table forms and a flat list of its axes. `groups()`
 * fixes the group order that both the axis walk and the table follow, and the table pairs it by
 * index with `kGroupNames`. Printing goes from `display` to the whole table, which is assembled
 * from the table of each group; the debug form reuses that text. JSON instead follows the fields
 * of `describe()`.
 */
#include "ir/ops/tactic/tu_contraction.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/forms_impl.h"

namespace npu::ir {

NPU_DEFINE_FORMS(TuContractionAxis)
NPU_DEFINE_FORMS(Axes)

void debug_fmt(base::DebugFormatter& f, const TuContraction& value) {
  std::string text;
  display(text, value);
  f.write(text);
}

void write_json(base::JsonWriter& w, const TuContraction& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<TuContraction, base::FromValueError> read_json(const base::JsonValue& value,
                                                            base::Tag<TuContraction>) {
  return base::json_read_detail::read_described<TuContraction>(value);
}

base::Result<TuContraction, base::FromValueError> TuContraction::from_value(
    const base::JsonValue& value) {
  return base::from_value<TuContraction>(value);
}

std::array<const Axes*, TuContraction::kGroupCount> TuContraction::groups() const {
  // The order must match `kGroupNames`, or columns get the wrong heading. The pointers refer to
  // members of this object, so they must not outlive it.
  return {&cluster,
          &split,
          &slice_dummy,
          &pe,
          &slice,
          &gat,
          &outer_acc,
          &acc,
          &shift_reuse_acc,
          &feed_reuse,
          &feed_reuse_acc,
          &mac_rows,
          &dpe_reg_tile,
          &dpe_elementwise,
          &lat};
}

std::vector<const TuContractionAxis*> TuContraction::axes() const {
  std::vector<const TuContractionAxis*> all;
  for (const Axes* group : groups()) {
    // `split` is recognised by its address, so it is left out even when its axes equal those of
    // another group.
    if (group == &split) continue;
    // The pointers lead into the groups' vectors; adding or removing axes there can leave them
    // dangling.
    for (const TuContractionAxis& axis : group->axes) all.push_back(&axis);
  }
  return all;
}

base::TextTable Axes::to_table() const {
  auto cell = [](std::string text) {
    return base::TableCell(std::move(text), 1, base::CellAlignment::Center);
  };
  base::TextTable table;
  // All five rows exist even without axes, so the caller can index them for an empty group.
  table.rows.resize(5);
  for (const TuContractionAxis& axis : axes) {
    std::string tag;
    ir_common::display(tag, axis.tag);
    table.rows[0].push_back(cell(std::move(tag)));
    table.rows[1].push_back(cell(fmt::format("{}", axis.size)));
    table.rows[2].push_back(cell(axis.is_input_tile ? "" : "I"));
    table.rows[3].push_back(cell(axis.is_filter_tile ? "" : "F"));
    table.rows[4].push_back(cell(axis.is_contraction ? "" : "O"));
  }
  return table;
}

base::TextTable TuContraction::to_table() const {
  auto cell = [](std::string text) {
    return base::TableCell(std::move(text), 1, base::CellAlignment::Center);
  };
  base::TextTable table;
  table.rows.resize(6);
  const std::array<const Axes*, kGroupCount> all = groups();
  for (std::size_t g = 0; g < kGroupCount; ++g) {
    base::TextTable group = all[g]->to_table();
    // An empty group still takes one column to carry its name, which keeps the rows equally long.
    // Three axes give the name and two blanks in the top row; no axes give the name above five
    // blank cells.
    const std::size_t columns = std::max<std::size_t>(all[g]->axes.size(), 1);
    table.rows[0].push_back(cell(std::string(kGroupNames[g])));
    for (std::size_t c = 1; c < columns; ++c) table.rows[0].push_back(cell(""));
    for (std::size_t r = 0; r < 5; ++r) {
      if (all[g]->axes.empty()) {
        table.rows[r + 1].push_back(cell(""));
        continue;
      }
      // The cells can be moved out because `group` is a local table discarded after this round.
      for (base::TableCell& axis_cell : group.rows[r])
        table.rows[r + 1].push_back(std::move(axis_cell));
    }
  }
  return table;
}

void display(std::string& out, const TuContraction& contraction) {
  out += contraction.dpe_element_type.to_string();
  out += '\n';
  out += contraction.trf_element_type.to_string();
  out += '\n';
  out += contraction.to_table().render();
}

}  // namespace npu::ir
