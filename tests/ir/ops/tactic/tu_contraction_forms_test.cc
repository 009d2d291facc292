// The contraction record's forms: the JSON form of every group both ways with collected field
// errors, the axis iterator, the contraction table (against a checked-in drawing) and the
// printed form, and the size products.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/ops/tactic/contraction_axis_queries.h"
#include "ir_common/types/display.h"
#include "tests/ir/ops/tactic/contraction_fixtures.h"
#include "tests/support/read_error.h"

namespace npu::ir::contraction_testing {
namespace {

using ir_common::ElementKind;
using ir_common::ElementType;

// Opened in binary so that line ends arrive as stored. The function returns a value, which rules
// out ASSERT; a file that cannot be opened is reported here and then yields an empty string, so
// the caller's comparison fails too.
std::string expected_file(const std::string& name) {
  std::ifstream in(std::string(NPU_CONTRACTION_EXPECTED_DIR) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// std::getline treats a newline as an end and not a separator, so "a\nb" and "a\nb\n" both give
// two lines. A missing final newline cannot be seen through this helper.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One axis in every group, each sized by its group's position + 1; the flags alternate.
TuContraction every_group() {
  TuContraction c;
  c.dpe_element_type = ElementType(ElementKind::Int8);
  c.trf_element_type = ElementType(ElementKind::RawInt8);
  // This list and `labels` are parallel: entry i of one belongs to entry i of the other, and the
  // loop bound 15 must grow with both. The pointers refer to the local `c` and are finished with
  // before it is returned.
  Axes* groups[] = {&c.cluster,
                    &c.split,
                    &c.slice_dummy,
                    &c.pe,
                    &c.slice,
                    &c.gat,
                    &c.outer_acc,
                    &c.acc,
                    &c.shift_reuse_acc,
                    &c.feed_reuse,
                    &c.feed_reuse_acc,
                    &c.mac_rows,
                    &c.dpe_reg_tile,
                    &c.dpe_elementwise,
                    &c.lat};
  const char* labels[] = {"K", "S", "D", "P", "N", "G", "O", "C",
                          "R", "H", "X", "M", "T", "E", "L"};
  for (std::size_t i = 0; i < 15; ++i) {
    // Distinct sizes and labels mean that two groups swapped by the writer, reader or iterator
    // cannot go unnoticed. In the flag string i, f, c and o set the input-tile, filter-tile,
    // contraction and output-tile flags, so even groups get filter and output, odd ones input and
    // contraction.
    groups[i]->axes = {ax(labels[i], 1, i + 1, i % 2 == 0 ? "fo" : "ic")};
  }
  return c;
}

TEST(TuContractionForms, JsonRoundTripsEveryGroup) {
  const TuContraction c = every_group();
  const std::string text = base::to_json_string(c);
  // A round trip alone would accept a wrong key that writer and reader share. This literal piece
  // fixes the key names, their order and the nesting of the tag, from the second element type to
  // the start of `split`.
  EXPECT_NE(text.find(R"("trf_element_type":"RawInt8","cluster":{"axes":[{"tag":{"LabelStride":)"
                      R"({"label":{"inner":"K"},"stride":1}},"size":1,"is_input_tile":false,)"
                      R"("is_filter_tile":true,"is_contraction":false,"is_output_tile":true}]},)"
                      R"("split":{"axes":[)"),
            std::string::npos)
      << text;
  auto value = base::parse_json_text(text);
  // Parsing and reading can both fail, and each result is asserted before it is dereferenced.
  ASSERT_TRUE(value.has_value());
  auto read = TuContraction::from_value(*value);
  ASSERT_TRUE(read.has_value()) << base::debug_string(read.error());
  EXPECT_EQ(*read, c);
  // Writing the value again also covers what equality might not compare.
  EXPECT_EQ(base::to_json_string(*read), text);
}

TEST(TuContractionForms, ReaderCollectsFieldErrors) {
  const std::string tag = R"("tag":{"LabelStride":{"label":{"inner":"C"},"stride":1}})";
  const std::string flags =
      R"("is_filter_tile":false,"is_contraction":true,"is_output_tile":false)";
  // A negative size and a flag written as 1 are reported together under their names.
  const std::string bad_axis = "{" + tag + R"(,"size":-1,"is_input_tile":1,)" + flags + "}";
  const std::string axis_errors =
      "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"size\", error: "
      "OutOfBounds }, NamedFieldError { field: \"is_input_tile\", error: InvalidValue(\"bool\") "
      "}] })";
  EXPECT_EQ(::npu::testing::read_error<TuContractionAxis>(bad_axis), axis_errors);

  // Inside a contraction the errors stand under the group and its list; a missing group and a
  // malformed element type are collected beside them.
  TuContraction c = valid_contraction();
  // The broken text is made by editing a written contraction, so everything not edited stays
  // readable and adds no errors.
  std::string text = base::to_json_string(c);
  // The opening quote in the key keeps the search from stopping at `outer_acc` or
  // `shift_reuse_acc`. Axis objects contain no square brackets, so the next "]}" closes this list,
  // and the replaced span is exactly its contents.
  const std::string acc_key = R"("acc":{"axes":[)";
  const std::size_t acc = text.find(acc_key);
  ASSERT_NE(acc, std::string::npos);
  const std::size_t acc_end = text.find("]}", acc);
  text.replace(acc + acc_key.size(), acc_end - acc - acc_key.size(), bad_axis);
  // The leading comma is removed with the group; otherwise the text would no longer be valid JSON
  // and the test would see a parse error. The search depends on the starting contraction having no
  // `lat` axes.
  const std::string lat_key = R"(,"lat":{"axes":[]})";
  const std::size_t lat = text.find(lat_key);
  ASSERT_NE(lat, std::string::npos);
  text.erase(lat, lat_key.size());
  // 10 is the length of the name with its quotes. The first match is the field `dpe_element_type`,
  // as the expected error shows, and the changed name is no known element type.
  text.replace(text.find(R"("Bfloat16")"), 10, R"("Bfloat17")");
  // Errors come in field order, not in the order of the edits. The axis error stands directly
  // under `axes` without an index into the list.
  EXPECT_EQ(::npu::testing::read_error<TuContraction>(text),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"dpe_element_type\", "
            "error: UnknownEnumVariant }, NamedFieldError { field: \"acc\", error: "
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"axes\", error: " +
                axis_errors +
                " }] }) }, NamedFieldError { field: \"lat\", error: MissingField }] })");
}

TEST(TuContractionForms, AxesSkipSplitAndKeepGroupOrder) {
  const TuContraction c = every_group();
  std::vector<std::uint64_t> sizes;
  for (const TuContractionAxis* axis : c.axes()) sizes.push_back(axis->size);
  // Size 2 is missing because it belongs to `split`, the second group.
  EXPECT_EQ(sizes, (std::vector<std::uint64_t>{1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
  TuContraction two = valid_contraction();
  two.acc.axes.push_back(ax("C", 4, 3, "c"));
  std::vector<std::uint64_t> two_sizes;
  for (const TuContractionAxis* axis : two.axes()) two_sizes.push_back(axis->size);
  // Within a group the list order holds: the added axis of size 3 follows the 4 already in `acc`.
  // Empty groups contribute nothing.
  EXPECT_EQ(two_sizes, (std::vector<std::uint64_t>{2, 4, 3}));
}

TEST(TuContractionForms, EmptyTableHasOneColumnPerGroup) {
  const std::string table = TuContraction{}.to_table().render();
  const std::vector<std::string> lines = lines_of(table);
  // Six rows with five rules between them and two borders make 13. It is an ASSERT because fixed
  // line positions are used afterwards.
  ASSERT_EQ(lines.size(), 13u) << table;  // six rows, their rules and the two borders
  EXPECT_EQ(lines[1],
            "│ cluster │ split │ slice_dummy │ pe │ slice │ gat↓ │ outer_acc │ acc↓ │ "
            "shift_reuse_acc↓ │ feed_reuse │ feed_reuse_acc↓ │ mac_rows │ dpe_reg_tile │ "
            "dpe_elementwise │ lat↓ │");
  // Text rows stand at odd positions; 1 is the header, so 3 to 11 are the remaining five. The
  // search set is taken byte by byte, which covers the bytes of the bar character, so no match
  // means nothing but bars and spaces.
  for (std::size_t row = 3; row < lines.size(); row += 2) {
    EXPECT_EQ(lines[row].find_first_not_of(" │"), std::string::npos) << lines[row];
  }
  // Every line is as wide as the first, counted in characters.
  for (const std::string& line : lines)
    EXPECT_EQ(base::text_width(line), base::text_width(lines[0]));
}

TEST(TuContractionForms, TableMarksAndPrintedForm) {
  TuContraction c = valid_contraction();
  c.cluster.axes = {ax("K", 1, 2, "co")};
  c.acc.axes.push_back(ax("C", 4, 16, "c"));
  c.mac_rows.axes = {ax("Ko", 1, 8, "i")};
  c.dpe_reg_tile.axes = {ax("C/w", 1, 2, "f"), ax("C/w", 2, 4, "f")};
  c.trf_element_type = ElementType(ElementKind::Float32);
  const std::string table = c.to_table().render();
  // The rendered table has no final newline while the stored file ends with one, so it is added
  // before comparing.
  EXPECT_EQ(table + "\n", expected_file("contraction_table.txt"));
  // The marks of one axis per flag: N is held by the input, not by the filter, and not
  // contracted; Ko is no input axis.
  const Axes marks{{ax("N", 1, 2, "f"), ax("Ko", 1, 8, "i"), ax("C", 1, 4, "c")}};
  const base::TextTable rows = marks.to_table();
  ASSERT_EQ(rows.rows.size(), 5u);
  std::vector<std::string> texts;
  for (const base::TableRow& row : rows.rows) {
    for (const base::TableCell& cell : row) texts.push_back(cell.text);
  }
  // Cells are collected row by row, three to a row, so the expected list reads as five groups of
  // three.
  EXPECT_EQ(texts, (std::vector<std::string>{"N_1", "Ko_1", "C_1", "2", "8", "4", "I", "", "I", "",
                                             "F", "F", "O", "O", ""}));
  // The two element types precede the table on lines of their own, first the dpe type, then the
  // trf type.
  EXPECT_EQ(ir_common::to_string(c), "bf16\nf32\n" + table);
  // The debug form is the printed form.
  EXPECT_EQ(base::debug_string(c), ir_common::to_string(c));
}

TEST(TuContractionForms, SizeProducts) {
  const std::vector<TuContractionAxis> none;
  const std::vector<TuContractionAxis> zero_contraction = {ax("C", 1, 0, "c")};
  const std::vector<TuContractionAxis> zero_other = {ax("H", 1, 0)};
  const std::vector<TuContractionAxis> mixed = {ax("C", 1, 3, "c"), ax("H", 1, 5)};
  // Each factor fits in 64 bits but the product is 2^64, one past the largest value, and would
  // wrap to 0. Neither axis is a contraction axis, so both products overflow.
  const std::vector<TuContractionAxis> huge = {ax("H", 1, std::uint64_t{1} << 32),
                                               ax("W", 1, std::uint64_t{1} << 32)};
  // Dereferences both results, so it suits cases that succeed; the overflow cases are checked
  // separately below.
  auto expect_products = [](const char* what, AxisLists lists, std::uint64_t all,
                            std::uint64_t non_contraction) {
    EXPECT_EQ(*axis_size_product(lists), all) << what;
    EXPECT_EQ(*non_contraction_size_product(lists), non_contraction) << what;
  };
  expect_products("no lists", {}, 1, 1);
  expect_products("empty lists", {none, none}, 1, 1);
  // The second product skips contraction axes, so a zero there leaves it at 1, while a zero on
  // another axis makes both products 0.
  expect_products("a contraction axis of size 0", {zero_contraction}, 0, 1);
  expect_products("another axis of size 0", {zero_other}, 0, 0);
  // One `mixed` list gives 3*5=15 in total and 5 without the contraction axis. Two of them give
  // 15*15=225 and 5*5=25, and the empty list between acts as a factor of 1.
  expect_products("across lists", {mixed, none, mixed}, 225, 25);
  EXPECT_TRUE(axis_size_product({huge}).is_error());
  EXPECT_TRUE(non_contraction_size_product({none, huge}).is_error());
}

TEST(TuContractionForms, AxesByLabel) {
  const std::vector<TuContractionAxis> axes = {ax("C", 8, 2), ax("H", 1, 3), ax("C", 1, 8),
                                               ax("C/w", 1, 2)};
  // The groups are built from pointers into `axes`, so that vector has to outlive them and must
  // not grow meanwhile.
  std::vector<const TuContractionAxis*> refs;
  for (const TuContractionAxis& axis : axes) refs.push_back(&axis);
  const std::vector<LabelAxes> groups = group_axes_by_label(refs);
  // Groups appear in the order their labels are first seen, and the second C joins the first
  // across H. "C/w" is a label of its own and not part of C.
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].label, "C");
  EXPECT_EQ(groups[1].label, "H");
  EXPECT_EQ(groups[2].label, "C/w");
  // Pairs keep the order of the list and are not sorted by stride: 8 comes before 1. Code that
  // needs ascending strides has to sort them itself.
  EXPECT_EQ(stride_size_pairs(groups[0].axes),
            (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{8, 2}, {1, 8}}));
}

}  // namespace
}  // namespace npu::ir::contraction_testing
