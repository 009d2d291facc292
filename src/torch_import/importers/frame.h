#pragma once
// The frame every aten importer follows, and the rows that describe a plain importer as data.
//
// An importer runs these steps in order and returns at the first error:
//   1. outputs: the node's registered output tensors (a fixed count, or all that exist);
//   2. required operands, in input order: the argument at position p when the node has more
//      than p positional arguments, else the keyword; a conversion error fails the import, no
//      tensor (absent, None, a Python object) refuses the node;
//   3. attributes, one per field of the aten variant, in field order: the positional and the
//      keyword conversion both run (an error of either fails the import); the positional value
//      wins. A missing value takes the attribute's rule: required refuses the node, defaulted
//      takes the default (or another attribute's value), optional stays empty. For a Scalar an
//      explicit None is a given value (a positional None hides the keyword) that then counts as
//      missing. Optional tensor operands held in attributes are read in field order, or all
//      before the other attributes when the row asks so.
// A row lists exactly these facts; the attribute types are the variant's field types.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "aten/aten.h"
#include "ir_common/symbolic/sym_expr.h"
#include "torch_import/importers/imported_op.h"

namespace npu::torch_import {

inline constexpr std::size_t kNoPosition = std::numeric_limits<std::size_t>::max();

// A tensor operand of the operator's input list.
struct Operand {
  std::size_t position = 0;
  std::string_view keyword;
  bool optional = false;  // absent leaves it out of the inputs instead of refusing the node
};

enum class AttrRule {
  Required,     // missing refuses the node
  Defaulted,    // missing takes `default_value`
  DefaultFrom,  // missing takes the value of attribute `default_from` (read before it)
  Optional,     // missing stays empty (an optional field)
  FromMeta,     // the node's output options (TensorOptions fields)
};

using AttrDefault =
    std::variant<std::monostate, std::int64_t, double, bool, std::string, aten::Scalar,
                 aten::ScalarType, ir_common::SymExpr, std::vector<std::int64_t>,
                 std::vector<double>>;

// Where one attribute is read from and what its absence means.
struct Attr {
  std::size_t position = kNoPosition;  // kNoPosition: keyword only
  std::string_view keyword;            // empty: positional only
  std::string_view other_keyword;      // a second accepted spelling, read after `keyword`
  AttrRule rule = AttrRule::Required;
  AttrDefault default_value;
  std::size_t default_from = 0;

  Attr or_default(AttrDefault value) const {
    Attr a = *this;
    a.rule = AttrRule::Defaulted;
    a.default_value = std::move(value);
    return a;
  }
  Attr or_attr(std::size_t field) const {
    Attr a = *this;
    a.rule = AttrRule::DefaultFrom;
    a.default_from = field;
    return a;
  }
  // Also read by keyword `spelling` when `keyword` is not given.
  Attr or_keyword(std::string_view spelling) const {
    Attr a = *this;
    a.other_keyword = spelling;
    return a;
  }
  Attr optional() const {
    Attr a = *this;
    a.rule = AttrRule::Optional;
    return a;
  }
};

// Read positionally at `position` and by keyword `keyword`.
inline Attr attr(std::size_t position, std::string_view keyword) {
  Attr a;
  a.position = position;
  a.keyword = keyword;
  return a;
}
inline Attr keyword_only(std::string_view keyword) { return attr(kNoPosition, keyword); }
inline Attr positional_only(std::size_t position) { return attr(position, {}); }
inline Attr from_meta() {
  Attr a;
  a.rule = AttrRule::FromMeta;
  return a;
}

struct PlainRow;
using AttrReaderFn = base::Result<aten::Aten> (*)(const PlainRow& row, const fx::Node& node,
                                                  TensorTable& table);

// A plain importer: everything the frame needs to import one op name.
struct PlainRow {
  std::string_view op_name;
  std::size_t outputs = 1;
  bool all_outputs = false;  // the outputs that exist, however many
  std::vector<Operand> operands;
  std::vector<Attr> attrs;  // one per field of the variant, in field order
  bool optional_tensors_first = false;
  AttrReaderFn read_attrs = nullptr;
};

// Steps 1 to 3 of the frame for one row.
base::Result<ImportedOp> import_row(const PlainRow& row, const fx::Node& node,
                                    std::string_view name, TensorTable& table);

// The tensor of a required operand; absent refuses the node (missing_operand).
base::Result<ir_common::TensorIndex> required_operand(const fx::Node& node, TensorTable& table,
                                                      std::size_t position,
                                                      std::string_view keyword);

// The refusals of a required value the node does not give, naming the node, its operator and
// the argument: a tensor operand that is absent, None or a Python object, and an attribute that
// is absent (or a Scalar given as None). A hand-built graph can leave out what a traced one
// always carries, so this is a refusal, not a stop.
base::ErrorReport missing_operand(const fx::Node& node, std::size_t position,
                                  std::string_view keyword);
base::ErrorReport missing_attribute(const fx::Node& node, const Attr& attribute);

// One importer of the dispatch: a row, or code for the special cases.
struct AtenImporter {
  AtenImporter(PlainRow row) : op_name(row.op_name), how(std::move(row)) {}
  AtenImporter(std::string_view name, AtenImporterFn code) : op_name(name), how(code) {}

  std::string_view op_name;
  std::variant<PlainRow, AtenImporterFn> how;
};

}  // namespace npu::torch_import
