// Fuzz target of the JSON readers: the first byte picks a record shape, the rest is the text.
// A text that reads must write a text that reads back, and writing that again must give the same
// text. A shape that reads is also printed and counted, as verification messages do.

#include <fmt/format.h>

#include "aten/aten.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/tensor/checked_sizes.h"
#include "ir_common/tensor/shape.h"
#include "ir_common/tensor/tensor.h"
#include "ir_common/types/element_type.h"
#include "tests/fuzz/record_uses.h"
#include "tests/fuzz/round_trip.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "json_records";

}  // namespace

void json_records(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  auto document = base::parse_json_text(text_of(data + 1, size - 1));
  if (!document) return;
  const base::JsonValue& root = document->root();
  switch (data[0] % 6) {
    case 0:
      return json_round_trip<ir_common::SymExpr>(kTarget, root);
    case 1:
      // A source of several uids writes them in the set's hash order, which a read does not
      // keep: until that order is fixed, only the value must survive.
      return json_round_trip<ir_common::TensorSource, TextCheck::ValueOnly>(kTarget, root);
    case 2:
      if (auto shape = json_round_trip_value<ir_common::TensorShape>(kTarget, root)) {
        guard_printed_form(kTarget, [&] {
          (void)fmt::format("{}", *shape);
          (void)base::debug_string(*shape);
          const auto volume = ir_common::checked_volume(*shape);
          if (!volume) (void)volume.error().message();
        });
      }
      return;
    case 3:
      return json_round_trip<ir_common::ElementType>(kTarget, root);
    case 4:
      return json_round_trip<ir_common::Buffer>(kTarget, root);
    default:
      return json_round_trip<aten::Aten>(kTarget, root);
  }
}

}  // namespace npu::fuzz
