#pragma once
// Reading values back from a parsed JSON tree.
//
// from_value<T>(node) reads a T by its type: a hand-written ADL overload
// read_json(const JsonValue&, Tag<T>) first, then the type's field description (describe.h), then
// the standard shapes. A record reads every field and reports all failing fields at once, each
// under its JSON name; lists, maps, fixed-length arrays and enum contents stop at their first
// failure. Unknown keys are ignored; no field has a default (fields marked skip_json are not
// read and keep their default value).
//
// Reading is bounded: the text parser refuses nesting deeper than kMaxJsonDepth, and the readers
// refuse to descend further than kMaxReadDepth levels into any tree.
//
// This header needs no parser: the readers work on the value view of base/json_value.h.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/box.h"
#include "base/describe.h"
#include "base/json_value.h"
#include "base/result.h"
#include "base/shape_traits.h"

namespace npu::base {

inline constexpr std::size_t kMaxReadDepth = 1024;

template <class T>
Result<T, FromValueError> from_value(const JsonValue& value);

// Parses the text and reads a T from it; a reader's error becomes a report whose message is the
// error's printed form.
template <class T>
Result<T> from_json_text(std::string_view text);

namespace json_read_detail {

using namespace shape_traits;

// Shared building blocks of the readers (from_value.cc).
Result<std::uint64_t, FromValueError> read_unsigned(const JsonValue& value, std::uint64_t max);
Result<std::int64_t, FromValueError> read_signed(const JsonValue& value, std::int64_t min,
                                                 std::int64_t max);
Result<double, FromValueError> read_number(const JsonValue& value);
Result<float, FromValueError> read_f32(const JsonValue& value);
Result<bool, FromValueError> read_bool(const JsonValue& value);
Result<std::string, FromValueError> read_string(const JsonValue& value);
// An unsigned 64-bit map key from its text: decimal digits, leading zeros and one leading "+"
// allowed, and "-" followed only by zeros reads as 0; anything else fails with InvalidValue "key".
Result<std::uint64_t, FromValueError> read_u64_key(std::string_view text);
FromValueError too_deep_error();

// Counts the levels the readers of this thread have descended; refuses to go past
// kMaxReadDepth so that no tree, however built, can exhaust the stack.
class ReadDepthGuard {
 public:
  ReadDepthGuard() { ++depth_; }
  ~ReadDepthGuard() { --depth_; }
  ReadDepthGuard(const ReadDepthGuard&) = delete;
  ReadDepthGuard& operator=(const ReadDepthGuard&) = delete;
  bool too_deep() const { return depth_ > kMaxReadDepth; }

 private:
  static inline thread_local std::size_t depth_ = 0;
};

template <class T>
concept HasReadHook = requires(const JsonValue& v) {
  { read_json(v, Tag<T>{}) } -> std::same_as<Result<T, FromValueError>>;
};

template <class T>
concept InsertableMap = requires(T& m) {
  typename T::key_type;
  typename T::mapped_type;
  m.insert_or_assign(std::declval<typename T::key_type>(),
                     std::declval<typename T::mapped_type>());
};

template <class T>
concept PushableList = requires(T& l) {
  typename T::value_type;
  l.push_back(std::declval<typename T::value_type>());
} && !std::is_same_v<T, std::string>;

template <class T>
inline constexpr auto description_of = T::describe();

// Rule for records: an object; every field looked up by name in declaration order, every
// failure collected. A field marked skip_json is not read and keeps its default value.
template <class T>
Result<T, FromValueError> read_record(const JsonValue& value) {
  if (!value.is_object()) return FromValueError::invalid_value("object");
  constexpr const auto& d = description_of<T>;
  T result{};
  ErrorList<NamedFieldError> errors;
  // Texts written by the writer hold the fields in declaration order: each field is looked for
  // at its own place first.
  const auto members = value.members();
  [[maybe_unused]] std::size_t place = 0;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    [[maybe_unused]] auto read_field = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
      constexpr const auto& f = std::get<N>(d.fields);
      if constexpr (!f.options.skip_json) {
        using Member = std::remove_cvref_t<decltype(f.get(result))>;
        constexpr std::size_t length = f.name.size();
        const JsonValue* member =
            place < members.size() && members[place].key.size() == length &&
                    std::memcmp(members[place].key.data(), f.name.data(), length) == 0
                ? &members[place].value
                : value.find(f.name);
        ++place;
        if (member == nullptr) {
          errors.push(NamedFieldError{std::string(f.name), FromValueError::missing_field()});
          return;
        }
        auto read = from_value<Member>(*member);
        if (read.is_error()) {
          errors.push(NamedFieldError{std::string(f.name), std::move(read).error()});
        } else {
          f.get(result) = std::move(read).value();
        }
      }
    };
    (read_field(std::integral_constant<std::size_t, I>{}), ...);
  }(std::make_index_sequence<d.size>{});
  if (!errors.empty()) return FromValueError::named_field_errors(std::move(errors));
  return result;
}

// Rule for several unnamed fields: an array of at least N elements; every element read, every
// failure collected with its position.
template <class T>
Result<T, FromValueError> read_tuple_fields(const JsonValue& value) {
  constexpr const auto& d = description_of<T>;
  if (!value.is_array() || value.size() < d.size) {
    return FromValueError::invalid_value("array of length " + std::to_string(d.size));
  }
  T result{};
  ErrorList<UnnamedFieldError> errors;
  std::size_t index = 0;
  auto read_field = [&](const auto& f) {
    using Member = std::remove_cvref_t<decltype(f.get(result))>;
    auto item = from_value<Member>(value[index]);
    if (item.is_error()) {
      errors.push(UnnamedFieldError{index, std::move(item).error()});
    } else {
      f.get(result) = std::move(item).value();
    }
    ++index;
  };
  std::apply([&](const auto&... f) { (read_field(f), ...); }, d.fields);
  if (!errors.empty()) return FromValueError::unnamed_field_errors(std::move(errors));
  return result;
}

// A described value whose form is its one member.
template <class T>
Result<T, FromValueError> read_only_member(const JsonValue& value) {
  constexpr const auto& d = description_of<T>;
  const auto& f = std::get<0>(d.fields);
  T result{};
  using Member = std::remove_cvref_t<decltype(f.get(result))>;
  auto member = from_value<Member>(value);
  if (member.is_error()) return std::move(member).error();
  f.get(result) = std::move(member).value();
  return result;
}

template <class T>
Result<T, FromValueError> read_described(const JsonValue& value) {
  constexpr const auto& d = description_of<T>;
  if constexpr (d.shape == fields::Shape::Record) {
    return read_record<T>(value);
  } else if constexpr (d.shape == fields::Shape::Unit) {
    return T{};
  } else if constexpr (d.shape == fields::Shape::Transparent || d.size == 1) {
    return read_only_member<T>(value);
  } else {
    return read_tuple_fields<T>(value);
  }
}

// The content of a union alternative that carries one.
template <class T>
Result<T, FromValueError> read_alternative_content(const JsonValue& content) {
  constexpr const auto& d = description_of<T>;
  if constexpr (HasReadHook<T>) {
    return read_json(content, Tag<T>{});
  } else if constexpr (d.shape == fields::Shape::Record) {
    return read_record<T>(content);
  } else if constexpr (d.size == 1) {
    return read_only_member<T>(content);
  } else {
    return read_tuple_fields<T>(content);
  }
}

template <class T>
constexpr bool has_content() {
  return T::describe().shape != fields::Shape::Unit;
}

// Rule for tagged unions: an object is matched against the alternatives' names in declaration
// order (the first present key decides); a string names an alternative without content.
template <class V, std::size_t... I>
Result<V, FromValueError> read_variant(const JsonValue& value, std::index_sequence<I...>) {
  static_assert(((std::variant_alternative_t<I, V>::describe().shape !=
                  fields::Shape::Transparent) &&
                 ...),
                "a union alternative needs a name: describe it as a record, tuple or unit");
  std::optional<Result<V, FromValueError>> result;
  if (value.is_object()) {
    auto try_object = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      using Alt = std::variant_alternative_t<J, V>;
      const JsonValue* content = value.find(Alt::describe().name);
      if (content == nullptr) return false;
      if constexpr (has_content<Alt>()) {
        auto alt = read_alternative_content<Alt>(*content);
        if (alt.is_error()) {
          result.emplace(std::move(alt).error());
        } else {
          result.emplace(V(std::in_place_index<J>, std::move(alt).value()));
        }
      } else {
        result.emplace(V(std::in_place_index<J>));
      }
      return true;
    };
    (try_object(std::integral_constant<std::size_t, I>{}) || ...);
    if (!result) return FromValueError::unknown_enum_variant();
    return std::move(*result);
  }
  if (value.is_string()) {
    std::string_view name = value.as_string();
    auto try_name = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      using Alt = std::variant_alternative_t<J, V>;
      if (name != Alt::describe().name) return false;
      if constexpr (has_content<Alt>()) {
        result.emplace(FromValueError::missing_enum_variant_content());
      } else {
        result.emplace(V(std::in_place_index<J>));
      }
      return true;
    };
    (try_name(std::integral_constant<std::size_t, I>{}) || ...);
    if (!result) return FromValueError::unknown_enum_variant();
    return std::move(*result);
  }
  return FromValueError::invalid_value("enum variant");
}

// Rule for enums without payloads: the name as a string, or an object keyed by a name (checked in
// declaration order, the value ignored).
template <class E>
Result<E, FromValueError> read_enum(const JsonValue& value) {
  constexpr auto names = enum_names(E{});
  if (value.is_object()) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (value.find(names[i]) != nullptr) return static_cast<E>(i);
    }
    return FromValueError::unknown_enum_variant();
  }
  if (value.is_string()) {
    std::string_view name = value.as_string();
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (name == names[i]) return static_cast<E>(i);
    }
    return FromValueError::unknown_enum_variant();
  }
  return FromValueError::invalid_value("enum variant");
}

// Rule for fixed-length arrays, pairs and tuples: an array of at least N elements, the first N
// read in order, the first failure the result.
template <class T>
Result<T, FromValueError> read_fixed_array(const JsonValue& value) {
  constexpr std::size_t n = std::tuple_size_v<T>;
  if (!value.is_array() || value.size() < n) {
    return FromValueError::invalid_value("an array of length " + std::to_string(n));
  }
  T result{};
  std::optional<FromValueError> error;
  auto read_items = [&]<std::size_t... I>(std::index_sequence<I...>) {
    auto read_item = [&]<std::size_t J>(std::integral_constant<std::size_t, J>) {
      using Item = std::tuple_element_t<J, T>;
      auto item = from_value<Item>(value[J]);
      if (item.is_error()) {
        error.emplace(std::move(item).error());
        return false;
      }
      std::get<J>(result) = std::move(item).value();
      return true;
    };
    (read_item(std::integral_constant<std::size_t, I>{}) && ...);
  };
  read_items(std::make_index_sequence<n>{});
  if (error) return std::move(*error);
  return result;
}

template <class T>
Result<T, FromValueError> read_list(const JsonValue& value) {
  if (!value.is_array()) return FromValueError::invalid_value("array");
  using Item = typename T::value_type;
  T result;
  if constexpr (requires { result.reserve(std::size_t{}); }) result.reserve(value.size());
  for (const JsonValue& element : value) {
    auto item = from_value<Item>(element);
    if (item.is_error()) return std::move(item).error();
    result.push_back(std::move(item).value());
  }
  return result;
}

template <class K>
Result<K, FromValueError> read_map_key(std::string_view text) {
  if constexpr (std::is_unsigned_v<K> && !std::is_same_v<K, bool>) {
    auto key = read_u64_key(text);
    if (key.is_error()) return std::move(key).error();
    if (*key > std::numeric_limits<K>::max()) return FromValueError::invalid_value("key");
    return static_cast<K>(*key);
  } else if constexpr (NamedEnum<K>) {
    constexpr auto names = enum_names(K{});
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (text == names[i]) return static_cast<K>(i);
    }
    return FromValueError::unknown_enum_variant();
  } else {
    static_assert(std::is_constructible_v<K, const std::string&>,
                  "JSON map keys are unsigned integers, names or strings");
    return K(std::string(text));
  }
}

// Rule for maps: an object; entries in the text's order, the first failing key or value ends
// the map (the parser has already kept the later value of a key met twice).
template <class T>
Result<T, FromValueError> read_map(const JsonValue& value) {
  if (!value.is_object()) return FromValueError::invalid_value("map");
  using Key = typename T::key_type;
  using Mapped = typename T::mapped_type;
  T result;
  for (const JsonMember& member : value.members()) {
    auto key = read_map_key<Key>(member.key);
    if (key.is_error()) return std::move(key).error();
    auto item = from_value<Mapped>(member.value);
    if (item.is_error()) return std::move(item).error();
    result.insert_or_assign(std::move(key).value(), std::move(item).value());
  }
  return result;
}

}  // namespace json_read_detail

template <class T>
Result<T, FromValueError> from_value(const JsonValue& value) {
  using namespace json_read_detail;
  if constexpr (HasReadHook<T>) {
    ReadDepthGuard guard;
    if (guard.too_deep()) return too_deep_error();
    return read_json(value, Tag<T>{});
  } else if constexpr (std::is_same_v<T, bool>) {
    return read_bool(value);
  } else if constexpr (Integer<T>) {
    if constexpr (std::is_signed_v<T>) {
      auto n = read_signed(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
      if (n.is_error()) return std::move(n).error();
      return static_cast<T>(*n);
    } else {
      auto n = read_unsigned(value, std::numeric_limits<T>::max());
      if (n.is_error()) return std::move(n).error();
      return static_cast<T>(*n);
    }
  } else if constexpr (std::is_same_v<T, float>) {
    return read_f32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    return read_number(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(value);
  } else if constexpr (NamedEnum<T>) {
    return read_enum<T>(value);
  } else if constexpr (Described<T>) {
    ReadDepthGuard guard;
    if (guard.too_deep()) return too_deep_error();
    return read_described<T>(value);
  } else if constexpr (IsVariant<T>::value) {
    ReadDepthGuard guard;
    if (guard.too_deep()) return too_deep_error();
    return read_variant<T>(value, std::make_index_sequence<std::variant_size_v<T>>{});
  } else if constexpr (IsOptional<T>::value) {
    if (value.is_null()) return T{};
    auto inner = from_value<typename T::value_type>(value);
    if (inner.is_error()) return std::move(inner).error();
    return T(std::move(inner).value());
  } else if constexpr (IsBox<T>::value || IsErasedBox<T>::value) {
    auto inner = from_value<std::remove_cvref_t<decltype(*std::declval<T&>())>>(value);
    if (inner.is_error()) return std::move(inner).error();
    return T(std::move(inner).value());
  } else if constexpr (IsSharedPtr<T>::value) {
    using Pointee = typename T::element_type;
    if (value.is_null()) return T{};
    auto inner = from_value<std::remove_const_t<Pointee>>(value);
    if (inner.is_error()) return std::move(inner).error();
    return T(std::make_shared<Pointee>(std::move(inner).value()));
  } else if constexpr (IsFixedArray<T>::value) {
    ReadDepthGuard guard;
    if (guard.too_deep()) return too_deep_error();
    return read_fixed_array<T>(value);
  } else if constexpr (InsertableMap<T>) {
    ReadDepthGuard guard;
    if (guard.too_deep()) return too_deep_error();
    return read_map<T>(value);
  } else if constexpr (PushableList<T>) {
    ReadDepthGuard guard;
    if (guard.too_deep()) return too_deep_error();
    return read_list<T>(value);
  } else {
    static_assert(sizeof(T) == 0, "no JSON reader for this type: describe it or add read_json");
  }
}

template <class T>
Result<T> from_json_text(std::string_view text) {
  auto value = parse_json_text(text);
  if (value.is_error()) return std::move(value).error();
  auto result = from_value<T>(*value);
  if (result.is_error()) return ErrorReport(result.error().to_string());
  return std::move(result).value();
}

}  // namespace npu::base
