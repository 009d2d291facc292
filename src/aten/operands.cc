// Tensor operands held in aten attributes, and the copy twins of view-like variants. Operand
// fields are recognised by their type alone (aten/catalogue.h), so a new variant with such a
// field is covered without code here.
#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "aten/aten.h"
#include "aten/messages.h"
#include "aten/visit.h"

namespace npu::aten {

namespace {

using ir_common::TensorIndex;
using TensorList = std::vector<TensorIndex>;
using OptionalTensor = std::optional<TensorIndex>;
using OptionalTensorList = std::optional<std::vector<std::optional<TensorIndex>>>;

template <class T, class Group>
constexpr bool has_field_of_type() {
  constexpr auto description = T::describe();
  return std::apply(
      [](const auto&... f) {
        return (std::is_same_v<std::remove_cvref_t<decltype(f.get(std::declval<const T&>()))>,
                               Group> ||
                ...);
      },
      description.fields);
}

template <class T>
constexpr int operand_groups() {
  return int{has_field_of_type<T, TensorList>()} + int{has_field_of_type<T, OptionalTensor>()} +
         int{has_field_of_type<T, OptionalTensorList>()};
}

// Operands of one variant lie in one group, so listing a variant's operand fields in field order
// is the operand order, and the writable references of attr_mut never alias.
template <std::size_t... I>
constexpr bool every_variant_has_one_operand_group(std::index_sequence<I...>) {
  return ((operand_groups<typename PayloadOf<static_cast<AtenKind>(I)>::type>() <= 1) && ...);
}
static_assert(every_variant_has_one_operand_group(std::make_index_sequence<kAtenVariantCount>{}),
              "an aten variant holds tensor operands in more than one kind of attribute");

// Calls on_member(member) for each attribute of the payload held by `aten`, in field order.
template <class A, class OnMember>
void for_each_attribute(A& aten, OnMember&& on_member) {
  visit(aten, [&](auto& payload) {
    using P = std::remove_cvref_t<decltype(payload)>;
    static constexpr auto description = P::describe();
    std::apply([&](const auto&... f) { (on_member(f.get(payload)), ...); }, description.fields);
  });
}

// Adds the operands held by one attribute to `out`, present ones only.
template <class Ref, class Member>
void collect_operands(std::vector<Ref>& out, Member& member) {
  using M = std::remove_const_t<Member>;
  if constexpr (std::is_same_v<M, TensorList>) {
    for (auto& index : member) out.emplace_back(index);
  } else if constexpr (std::is_same_v<M, OptionalTensor>) {
    if (member) out.emplace_back(*member);
  } else if constexpr (std::is_same_v<M, OptionalTensorList>) {
    if (member) {
      for (auto& entry : *member) {
        if (entry) out.emplace_back(*entry);
      }
    }
  }
}

template <class T>
inline constexpr auto description_of = T::describe();

// The payload's attributes copied into the twin's, which has the same names and types.
template <class To, class From>
To copy_attributes(const From& from) {
  constexpr const auto& from_description = description_of<From>;
  constexpr const auto& to_description = description_of<To>;
  static_assert(from_description.size == to_description.size);
  To to;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto copy = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
      constexpr const auto& source = std::get<N>(from_description.fields);
      constexpr const auto& target = std::get<N>(to_description.fields);
      static_assert(source.name == target.name);
      target.get(to) = source.get(from);
    };
    (copy(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<from_description.size>{});
  return to;
}

}  // namespace

std::vector<std::reference_wrapper<const TensorIndex>> Aten::attr() const {
  std::vector<std::reference_wrapper<const TensorIndex>> out;
  for_each_attribute(*this, [&](const auto& member) { collect_operands(out, member); });
  return out;
}

std::vector<std::reference_wrapper<TensorIndex>> Aten::attr_mut() {
  std::vector<std::reference_wrapper<TensorIndex>> out;
  for_each_attribute(*this, [&](auto& member) { collect_operands(out, member); });
  return out;
}

std::vector<std::reference_wrapper<const OptionalTensor>> Aten::optional_tensor_attrs() const {
  std::vector<std::reference_wrapper<const OptionalTensor>> out;
  for_each_attribute(*this, [&](const auto& member) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, OptionalTensor>) {
      out.emplace_back(member);
    }
  });
  return out;
}

std::vector<std::reference_wrapper<const OptionalTensorList>> Aten::optional_tensor_list_attrs()
    const {
  std::vector<std::reference_wrapper<const OptionalTensorList>> out;
  for_each_attribute(*this, [&](const auto& member) {
    if constexpr (std::is_same_v<std::remove_cvref_t<decltype(member)>, OptionalTensorList>) {
      out.emplace_back(member);
    }
  });
  return out;
}

base::Result<std::optional<Aten>> Aten::to_copy_variant() const {
  switch (kind()) {
#define NPU_ATEN_COPY_TWIN(ViewName, CopyName) \
  case AtenKind::ViewName:                     \
    return std::optional<Aten>(copy_attributes<op::CopyName>(*get_if<op::ViewName>()));
    NPU_ATEN_COPY_TWINS(NPU_ATEN_COPY_TWIN)
#undef NPU_ATEN_COPY_TWIN
    case AtenKind::SqueezeDims:
      return base::make_error(std::string(messages::kUnimplemented));
    default:
      return std::optional<Aten>();
  }
}

}  // namespace npu::aten
