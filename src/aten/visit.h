#pragma once
// Dispatch on the aten kind: one switch expanded from the catalogue, handing the caller the
// payload type or the payload itself. Each use instantiates the caller's function for all 198
// payloads, so include this only in the aten library's own dispatch files.

#include <type_traits>

#include "aten/aten.h"
#include "base/panic.h"

namespace npu::aten {

// f(std::type_identity<P>{}) for the payload type P of `kind`.
template <class F>
decltype(auto) visit_kind(AtenKind kind, F&& f) {
  switch (kind) {
#define NPU_ATEN_VISIT_CASE(Name) \
  case AtenKind::Name:            \
    return f(std::type_identity<op::Name>{});
#define NPU_ATEN_VISIT_NO_FIELD(name, Type)
#define NPU_ATEN_VISIT_NO_END()
    NPU_ATEN_CATALOGUE(NPU_ATEN_VISIT_CASE, NPU_ATEN_VISIT_CASE, NPU_ATEN_VISIT_NO_FIELD,
                       NPU_ATEN_VISIT_NO_END)
#undef NPU_ATEN_VISIT_CASE
#undef NPU_ATEN_VISIT_NO_FIELD
#undef NPU_ATEN_VISIT_NO_END
  }
  base::panic("aten kind out of range");
}

// f(payload) for the payload held by `aten` (const or not, as `aten` is).
template <class A, class F>
  requires std::is_same_v<std::remove_const_t<A>, Aten>
decltype(auto) visit(A& aten, F&& f) {
  return visit_kind(aten.kind(), [&]<class P>(std::type_identity<P>) -> decltype(auto) {
    return f(*aten.template get_if<P>());
  });
}

}  // namespace npu::aten
