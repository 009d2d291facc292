// The special members and the equality of Aten: construction, copies, moves and destruction of
// the payload held in place, by kind.
#include "aten/aten.h"

#include <memory>

#include "aten/visit.h"

namespace npu::aten {

namespace {

template <std::size_t... I>
constexpr bool every_payload_moves_without_throwing(std::index_sequence<I...>) {
  return (std::is_nothrow_move_constructible_v<
              typename PayloadOf<static_cast<AtenKind>(I)>::type> &&
          ...);
}
// The noexcept moves below rely on this: a payload whose move could throw would end the program
// there, so adding one fails to compile instead.
static_assert(every_payload_moves_without_throwing(std::make_index_sequence<kAtenVariantCount>{}));

}  // namespace

Aten::Aten() : Aten(op::Noop{}) {}

Aten::Aten(const Aten& other) : kind_(other.kind_) {
  visit(other, [this](const auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    ::new (static_cast<void*>(storage_)) P(payload);
  });
}

// The source keeps its kind and a moved-from payload, which its own destructor still destroys.
Aten::Aten(Aten&& other) noexcept : kind_(other.kind_) {
  visit(other, [this](auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    ::new (static_cast<void*>(storage_)) P(std::move(payload));
  });
}

Aten& Aten::operator=(const Aten& other) {
  // Copies into a temporary first, so a copy that throws leaves this value unchanged.
  if (this != &other) *this = Aten(other);
  return *this;
}

Aten& Aten::operator=(Aten&& other) noexcept {
  // Without this, self-assignment would destroy the payload and then move from it.
  if (this == &other) return *this;
  // Must run before kind_ changes, because visit picks the payload type from kind_.
  visit(*this, [](auto& payload) { std::destroy_at(&payload); });
  kind_ = other.kind_;
  visit(other, [this](auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    ::new (static_cast<void*>(storage_)) P(std::move(payload));
  });
  return *this;
}

Aten::~Aten() {
  visit(*this, [](auto& payload) { std::destroy_at(&payload); });
}

bool operator==(const Aten& a, const Aten& b) {
  if (a.kind() != b.kind()) return false;
  return visit(a, [&b](const auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    // The kinds are equal here, so get_if cannot return null.
    return payload == *b.get_if<P>();
  });
}

}  // namespace npu::aten
