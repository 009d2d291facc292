#include "aten/value_types.h"

#include <fmt/format.h>

#include <cmath>
#include <iterator>

#include "base/float_format.h"
#include "base/forms_impl.h"

namespace npu::aten {

namespace {

// An integer and a float are equal when the float is integral, inside the signed 64-bit range,
// and that integer is i: no rounding of i to a float, so 2^53 + 1 never equals 2^53.
bool int_equals_float(std::int64_t i, double f) {
  if (!std::isfinite(f) || std::trunc(f) != f) return false;
  constexpr double kTwoTo63 = 9223372036854775808.0;
  if (f < -kTwoTo63 || f >= kTwoTo63) return false;
  return static_cast<std::int64_t>(f) == i;
}

}  // namespace

void display(std::string& out, const Scalar& scalar) {
  std::visit(
      [&out](const auto& v) {
        using V = std::remove_cvref_t<decltype(v)>;
        out += V::describe().name;
        out += '(';
        if constexpr (std::is_same_v<V, scalar::Int>) {
          fmt::format_to(std::back_inserter(out), "{}", v.value);
        } else if constexpr (std::is_same_v<V, scalar::Float>) {
          base::append_display_f64(out, v.value);
        } else {
          out += v.value ? "true" : "false";
        }
        out += ')';
      },
      scalar.value);
}

void debug_fmt(base::DebugFormatter& f, const Scalar& scalar) {
  std::string text;
  display(text, scalar);
  f.write(text);
}

bool relaxed_eq(const Scalar& a, const Scalar& b) {
  const auto* ai = std::get_if<scalar::Int>(&a.value);
  const auto* af = std::get_if<scalar::Float>(&a.value);
  const auto* bi = std::get_if<scalar::Int>(&b.value);
  const auto* bf = std::get_if<scalar::Float>(&b.value);
  if (ai != nullptr && bf != nullptr) return int_equals_float(ai->value, bf->value);
  if (af != nullptr && bi != nullptr) return int_equals_float(bi->value, af->value);
  return a == b;
}

NPU_DEFINE_FORMS(TensorOptions)

}  // namespace npu::aten
