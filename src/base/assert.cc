/*
 * Joins the operator, optional message and two already printed values into one panic text, without
 * being a template over the compared types.
 */
#include "base/assert.h"

#include "base/panic.h"

namespace npu::base {

void panic_comparison(std::string_view op, std::string_view message, const std::string& left,
                      const std::string& right) {
  std::string head = fmt::format("assertion `left {} right` failed", op);
  if (!message.empty()) head = fmt::format("{}: {}", head, message);
  panic(fmt::format("{}\n  left: {}\n right: {}", head, left, right));
}

}  // namespace npu::base
