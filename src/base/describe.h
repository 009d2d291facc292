#pragma once
// Field descriptions: every IR type declares its fields once, here, and gets its debug form,
// JSON form, JSON reader and equality from the engines (debug.h, json_writer.h, from_value.h).
//
//   struct GeneralPadding {
//     std::uint64_t begin = 0;
//     std::uint64_t end = 0;
//     bool operator==(const GeneralPadding&) const = default;     // equality: the language's
//     static constexpr auto describe() {
//       using namespace npu::base::fields;
//       return record<GeneralPadding>("GeneralPadding", field("begin", &GeneralPadding::begin),
//                                     field("end", &GeneralPadding::end));
//     }
//   };
//
// Shapes of a described type:
//   record        debug `Name { a: 1, b: 2 }`     JSON object {"a":1,"b":2}
//   tuple_record  debug `Name(1, 2)`               JSON: one member -> the member itself
//                                                   (transparent); several -> array [1,2]
//   unit_record   debug `Name`                     JSON null (as a variant payload: see below)
//   transparent   debug, JSON and reader of its one member (a wrapper such as a struct holding
//                 the std::variant of a tagged union)
// A tagged union is a std::variant of described types in declaration order (that order is the
// reader's try order). The union's own name is never printed; each alternative prints in its own
// shape under its own name, and its JSON form is:
//   unit alternative              "Name"
//   tuple alternative, 1 member   {"Name":member}
//   tuple alternative, n members  {"Name":[m1,m2]}
//   record alternative            {"Name":{"a":1}}
// A payload-free enumeration is a C++ enum class with a names table found by argument-dependent
// lookup:  constexpr auto enum_names(SymOp) { return std::array{"Add", "Mul"}; }  (printed and
// written as the name).
//
// A type whose form is written by hand instead provides any of these overloads, found by
// argument-dependent lookup, which take precedence over its description:
//   void debug_fmt(npu::base::DebugFormatter&, const T&);
//   void write_json(npu::base::JsonWriter&, const T&);
//   npu::base::Result<T, npu::base::FromValueError> read_json(const npu::base::JsonValue&,
//                                                             npu::base::Tag<T>);

#include <array>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>

namespace npu::base {

template <class T>
struct Tag {};

namespace fields {

enum class Shape { Record, Tuple, Unit, Transparent };

// Per-field options, for fields a form treats differently.
struct FieldOptions {
  bool skip_debug = false;  // not part of the debug form
  bool skip_json = false;   // neither written nor read; read back as the default value
};

template <class Owner, class Member>
struct Field {
  std::string_view name;
  Member Owner::*member;
  FieldOptions options{};

  constexpr Field skip_debug() const {
    Field f = *this;
    f.options.skip_debug = true;
    return f;
  }
  constexpr Field skip_json() const {
    Field f = *this;
    f.options.skip_json = true;
    return f;
  }
  constexpr const Member& get(const Owner& owner) const { return owner.*member; }
  constexpr Member& get(Owner& owner) const { return owner.*member; }
};

template <class Owner, class Member>
constexpr Field<Owner, Member> field(std::string_view name, Member Owner::*member) {
  return {name, member};
}

template <class Owner, class... Fields>
struct Description {
  using owner_type = Owner;
  Shape shape;
  std::string_view name;
  std::tuple<Fields...> fields;
  static constexpr std::size_t size = sizeof...(Fields);
};

template <class Owner, class... Members>
constexpr Description<Owner, Field<Owner, Members>...> record(std::string_view name,
                                                              Field<Owner, Members>... fs) {
  return {Shape::Record, name, {fs...}};
}

// Tuple members have no names of their own; pass "" or a positional name such as "0".
template <class Owner, class... Members>
constexpr Description<Owner, Field<Owner, Members>...> tuple_record(std::string_view name,
                                                                    Field<Owner, Members>... fs) {
  return {Shape::Tuple, name, {fs...}};
}

template <class Owner>
constexpr Description<Owner> unit_record(std::string_view name) {
  return {Shape::Unit, name, {}};
}

// A type that is its one member in every form.
template <class Owner, class Member>
constexpr Description<Owner, Field<Owner, Member>> transparent(Field<Owner, Member> f) {
  return {Shape::Transparent, "", {f}};
}

}  // namespace fields

template <class T>
concept Described = requires { T::describe(); };

template <class T>
concept NamedEnum = std::is_enum_v<T> && requires(T v) { enum_names(v); };

// The name of an enumerator of a NamedEnum; "<invalid>" for a value outside the table.
template <NamedEnum E>
constexpr std::string_view enum_name(E value) {
  constexpr auto names = enum_names(E{});
  auto index = static_cast<std::size_t>(value);
  return index < names.size() ? std::string_view(names[index]) : std::string_view("<invalid>");
}

}  // namespace npu::base
