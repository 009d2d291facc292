#pragma once
// The mode settings of vector-engine pass operations: how Split and Concat buffer, where
// WriteCache allocates, and how LocalReduce stores.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/types/display.h"

namespace npu::ir {

// The `mode` of Split and Concat.
enum class VeBufferingMode { Bypass, Buffering };
constexpr auto enum_names(VeBufferingMode) { return std::array{"Bypass", "Buffering"}; }
// "ByPass" or "Buffering": the printed form spells Bypass differently from its JSON name.
void display(std::string& out, VeBufferingMode mode);

// The `store_mode` of LocalReduce.
enum class VeStoreMode { Blocking, Snoop };
constexpr auto enum_names(VeStoreMode) { return std::array{"Blocking", "Snoop"}; }

namespace ve_cache_alloc_type {
struct Auto {
  bool operator==(const Auto&) const = default;
  static constexpr auto describe() { return base::fields::unit_record<Auto>("Auto"); }
};
// A cache region at a fixed base.
struct Custom {
  std::uint64_t base = 0;
  bool operator==(const Custom&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<Custom>("Custom", field("base", &Custom::base));
  }
};
}  // namespace ve_cache_alloc_type

// The `cache_alloc_type` of WriteCache. JSON "Auto" or {"Custom": {"base": n}}; an object is
// tried for "Auto" first.
struct VeCacheAllocType {
  std::variant<ve_cache_alloc_type::Auto, ve_cache_alloc_type::Custom> value;

  static VeCacheAllocType automatic() { return {ve_cache_alloc_type::Auto{}}; }
  static VeCacheAllocType custom(std::uint64_t base) { return {ve_cache_alloc_type::Custom{base}}; }

  static base::Result<VeCacheAllocType, base::FromValueError> from_value(
      const base::JsonValue& value);

  bool operator==(const VeCacheAllocType&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent(field("value", &VeCacheAllocType::value));
  }
};
NPU_DECLARE_FORMS(VeCacheAllocType)

}  // namespace npu::ir

NPU_DISPLAY_FORMATTER(npu::ir::VeBufferingMode);
