#pragma once
// The debug text form of values: the text that messages, assertions and trace events embed.
//
//   compact     BinOp { op: Mul, args: (Var("s0"), Const(2)) }
//   alternate   one member or entry per line, four spaces per level, a comma after each:
//               BinOp {
//                   op: Mul,
//                   ...
//               }
//
// debug_write(f, value) picks the form of a type in this order: a hand-written
// `debug_fmt(DebugFormatter&, const T&)` found by argument-dependent lookup; the field
// description (base/describe.h); then the standard shapes: std::variant (the alternative under
// its own name), named enums (the bare name), std::optional (None / Some(x)), strings and
// characters (quoted and escaped), file paths, integers, bool, float and double, Range (2..5),
// Box and shared/unique pointers (the pointee), pair and tuple ((a, b)), maps ({k: v}), sets
// ({a, b}) and any other iterable (a list [a, b]), each container in its own iteration order.
//
// In messages: fmt::format("{}", dbg(x)) for the compact form, "{:#}" for the alternate one.
// A value from outside (an FX argument or node, a stored record) goes into a message through
// bounded_debug_string, which shows the first entries of each list and the first characters of
// each string, so a list of a million numbers makes a message of a few hundred characters.

#include <fmt/core.h>

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "base/bounded_text.h"
#include "base/box.h"
#include "base/describe.h"
#include "base/range.h"

namespace npu::base {

class DebugFormatter;
class DebugStruct;
class DebugTuple;
class DebugList;
class DebugMap;
using DebugSet = DebugList;

// What a rendering shows of each collection and text; the rest is counted, not written:
//   [1, 2, 3, ... (100000 items)]   "abc"... (5000 characters)
struct DebugLimits {
  std::size_t entries = SIZE_MAX;  // of each list, set and map
  std::size_t text = SIZE_MAX;     // characters (code points) of each string and path
};

template <class T>
void debug_write(DebugFormatter& f, const T& value);

// One rendering: the output text, the alternate flag (handed unchanged to every nested value)
// and the indentation of the alternate form. Every text written while members are open is
// indented by four spaces per open level at the start of each line, empty lines included.
class DebugFormatter {
 public:
  explicit DebugFormatter(std::string& out, bool alternate = false, DebugLimits limits = {})
      : out_(&out), alternate_(alternate), limits_(limits) {}

  bool alternate() const { return alternate_; }
  const DebugLimits& limits() const { return limits_; }

  // Literal text, indented line by line.
  void write(std::string_view text);

  DebugStruct debug_struct(std::string_view name);
  DebugTuple debug_tuple(std::string_view name);
  DebugList debug_list();
  DebugSet debug_set();
  DebugMap debug_map();

  // Leaf forms.
  void write_bool(bool value);
  void write_int(std::int64_t value);
  void write_uint(std::uint64_t value);
  void write_f64(double value);
  void write_f32(float value);
  void write_str(std::string_view text);   // "text" with escapes
  void write_char(char32_t c);              // 'c' with escapes
  void write_path(std::string_view bytes);  // "bytes", invalid UTF-8 as \xFF

 private:
  friend class DebugStruct;
  friend class DebugTuple;
  friend class DebugList;
  friend class DebugMap;

  // Opens one more indentation level (a fresh line-start state) / closes it.
  void indent(bool at_line_start = true) {
    ++depth_;
    at_line_start_ = at_line_start;
  }
  void dedent() { --depth_; }
  // Before a piece without line feeds: the indentation, if the piece starts a line.
  void begin_piece();
  // The quoted form of a string or path, cut at the text limit.
  void write_quoted(std::string_view text, bool single_quote);
  // The count of a collection cut at the entry limit, as its last entry.
  void write_elision(std::size_t count, bool has_entries);

  std::string* out_;
  bool alternate_;
  DebugLimits limits_;
  unsigned depth_ = 0;
  bool at_line_start_ = true;
};

// Name { a: 1, b: 2 }; a struct without members prints its name alone.
class DebugStruct {
 public:
  template <class V>
  DebugStruct& field(std::string_view name, const V& value) {
    begin_field(name);
    debug_write(*f_, value);
    end_field();
    return *this;
  }
  void finish();
  // Name { a: 1, .. }
  void finish_non_exhaustive();

 private:
  friend class DebugFormatter;
  explicit DebugStruct(DebugFormatter& f) : f_(&f) {}
  void begin_field(std::string_view name);
  void end_field();

  DebugFormatter* f_;
  bool has_fields_ = false;
};

// Name(1, 2); with an empty name and one member: (1,).
class DebugTuple {
 public:
  template <class V>
  DebugTuple& field(const V& value) {
    begin_field();
    debug_write(*f_, value);
    end_field();
    return *this;
  }
  void finish();

 private:
  friend class DebugFormatter;
  DebugTuple(DebugFormatter& f, bool empty_name) : f_(&f), empty_name_(empty_name) {}
  void begin_field();
  void end_field();

  DebugFormatter* f_;
  std::size_t fields_ = 0;
  bool empty_name_;
};

// [a, b] for lists, {a, b} for sets.
class DebugList {
 public:
  template <class V>
  DebugList& entry(const V& value) {
    if (!begin_entry()) return *this;
    debug_write(*f_, value);
    end_entry();
    return *this;
  }
  void finish();

 private:
  friend class DebugFormatter;
  DebugList(DebugFormatter& f, char close) : f_(&f), close_(close) {}
  // False past the entry limit: the entry is counted, not written.
  bool begin_entry();
  void end_entry();

  DebugFormatter* f_;
  std::size_t count_ = 0;
  char close_;
};

// {k: v, k2: v2}; an entry is entry(k, v), or key(k) then value(v).
class DebugMap {
 public:
  template <class K, class V>
  DebugMap& entry(const K& key_value, const V& value_value) {
    return key(key_value).value(value_value);
  }
  template <class K>
  DebugMap& key(const K& k) {
    if (!begin_key()) return *this;
    debug_write(*f_, k);
    end_key();
    return *this;
  }
  template <class V>
  DebugMap& value(const V& v) {
    if (!begin_value()) return *this;
    debug_write(*f_, v);
    end_value();
    return *this;
  }
  void finish();

 private:
  friend class DebugFormatter;
  explicit DebugMap(DebugFormatter& f) : f_(&f) {}
  // Both false for an entry past the entry limit, which is counted, not written.
  bool begin_key();
  void end_key();
  bool begin_value();
  void end_value();

  DebugFormatter* f_;
  std::size_t count_ = 0;
  bool has_key_ = false;
  bool skipped_key_ = false;
  bool value_at_line_start_ = true;  // line-start state shared by a key and its value
};

// A text printed as it is, without quotes (a placeholder such as <locked>).
struct DebugLiteral {
  std::string_view text;
};
inline void debug_fmt(DebugFormatter& f, const DebugLiteral& literal) { f.write(literal.text); }

namespace debug_detail {

template <class T, template <class...> class Template>
inline constexpr bool is_instance = false;
template <class... A, template <class...> class Template>
inline constexpr bool is_instance<Template<A...>, Template> = true;

template <class T>
concept HasDebugFmt = requires(DebugFormatter& f, const T& v) { debug_fmt(f, v); };

// std::filesystem::path, recognised without including <filesystem> here.
template <class T>
concept PathLike = requires(const T& p) {
  typename T::string_type;
  { p.native() } -> std::convertible_to<std::string_view>;
  p.filename();
};

template <class T>
concept Iterable = requires(const T& v) {
  std::begin(v);
  std::end(v);
};

template <class T>
concept PointerLike = is_instance<T, Box> || is_instance<T, std::shared_ptr> ||
                      is_instance<T, std::unique_ptr>;

template <class T>
concept TupleLike = is_instance<T, std::pair> || is_instance<T, std::tuple>;

template <class T>
inline constexpr auto description_of = T::describe();

// Adds the fields that the debug form shows; a skipped field's type needs no debug form.
template <class T, class Builder, std::size_t... I>
void add_fields(Builder& builder, const T& value, std::index_sequence<I...>) {
  [[maybe_unused]] auto add = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
    constexpr const auto& field = std::get<N>(description_of<T>.fields);
    if constexpr (field.options.skip_debug) {
      return;
    } else if constexpr (std::is_same_v<Builder, DebugStruct>) {
      builder.field(field.name, field.get(value));
    } else {
      builder.field(field.get(value));
    }
  };
  (add(std::integral_constant<std::size_t, I>{}), ...);
}

template <class T>
void write_described(DebugFormatter& f, const T& value) {
  constexpr const auto& description = description_of<T>;
  constexpr auto indices = std::make_index_sequence<description.size>{};
  using fields::Shape;
  if constexpr (description.shape == Shape::Transparent) {
    debug_write(f, std::get<0>(description.fields).get(value));
  } else if constexpr (description.shape == Shape::Unit) {
    f.write(description.name);
  } else if constexpr (description.shape == Shape::Record) {
    DebugStruct s = f.debug_struct(description.name);
    add_fields(s, value, indices);
    s.finish();
  } else {
    DebugTuple t = f.debug_tuple(description.name);
    add_fields(t, value, indices);
    t.finish();
  }
}

}  // namespace debug_detail

template <class T>
void debug_write(DebugFormatter& f, const T& value) {
  using namespace debug_detail;
  if constexpr (HasDebugFmt<T>) {
    debug_fmt(f, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    f.write_bool(value);
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char32_t>) {
    // A char is taken as a code point below U+0100.
    f.write_char(static_cast<char32_t>(static_cast<std::make_unsigned_t<T>>(value)));
  } else if constexpr (std::is_integral_v<T>) {  // int8_t and uint8_t print as numbers
    if constexpr (std::is_signed_v<T>) {
      f.write_int(value);
    } else {
      f.write_uint(value);
    }
  } else if constexpr (std::is_same_v<T, double>) {
    f.write_f64(value);
  } else if constexpr (std::is_same_v<T, float>) {
    f.write_f32(value);
  } else if constexpr (PathLike<T>) {
    f.write_path(value.native());
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    f.write_str(value);
  } else if constexpr (is_instance<T, Range>) {
    debug_write(f, value.start);
    f.write("..");
    debug_write(f, value.end);
  } else if constexpr (Described<T>) {
    write_described(f, value);
  } else if constexpr (is_instance<T, std::variant>) {
    if (value.valueless_by_exception()) {
      f.write("<valueless>");  // a debug form never fails
    } else {
      std::visit([&f](const auto& alternative) { debug_write(f, alternative); }, value);
    }
  } else if constexpr (NamedEnum<T>) {
    f.write(enum_name(value));
  } else if constexpr (is_instance<T, std::optional>) {
    if (value) {
      f.debug_tuple("Some").field(*value).finish();
    } else {
      f.write("None");
    }
  } else if constexpr (PointerLike<T>) {
    if constexpr (is_instance<T, Box>) {
      debug_write(f, *value);
    } else if (value) {
      debug_write(f, *value);
    } else {
      f.write("<null>");  // a debug form never fails
    }
  } else if constexpr (TupleLike<T>) {
    if constexpr (std::tuple_size_v<T> == 0) {
      f.write("()");
    } else {
      DebugTuple t = f.debug_tuple("");
      std::apply([&t](const auto&... member) { (t.field(member), ...); }, value);
      t.finish();
    }
  } else if constexpr (Iterable<T> && requires { typename T::mapped_type; }) {
    DebugMap m = f.debug_map();
    for (const auto& [k, v] : value) m.entry(k, v);
    m.finish();
  } else if constexpr (Iterable<T> && requires { typename T::key_type; }) {
    DebugList s = f.debug_set();
    for (const auto& entry : value) s.entry(entry);
    s.finish();
  } else if constexpr (Iterable<T>) {
    DebugList l = f.debug_list();
    for (const auto& entry : value) l.entry(entry);
    l.finish();
  } else {
    static_assert(sizeof(T) == 0, "no debug form: describe the type or provide debug_fmt");
  }
}

// The debug form as a string.
template <class T>
std::string debug_string(const T& value, bool alternate = false) {
  std::string out;
  DebugFormatter f(out, alternate);
  debug_write(f, value);
  return out;
}

// What a message shows of a value from outside: the compact form with the first 16 entries of
// each collection and the first kShownTextLength characters of each string; a form still longer
// than 2000 characters (deep nesting) is cut there too, by bounded_text.
inline constexpr DebugLimits kMessageLimits{.entries = 16, .text = kShownTextLength};
inline constexpr std::size_t kMessageFormLength = 2000;
std::string bound_message_form(std::string form);

template <class T>
std::string bounded_debug_string(const T& value) {
  std::string out;
  DebugFormatter f(out, false, kMessageLimits);
  debug_write(f, value);
  return bound_message_form(std::move(out));
}

// A value in a message: fmt::format("{}", dbg(x)) is compact, "{:#}" alternate.
template <class T>
struct Dbg {
  const T& value;
};

template <class T>
Dbg<T> dbg(const T& value) {
  return {value};
}

}  // namespace npu::base

template <class T>
struct fmt::formatter<npu::base::Dbg<T>> {
  bool alternate = false;

  constexpr auto parse(format_parse_context& ctx) {
    auto it = ctx.begin();
    if (it != ctx.end() && *it == '#') {
      alternate = true;
      ++it;
    }
    if (it != ctx.end() && *it != '}') ctx.on_error("a debug form takes no format other than '#'");
    return it;
  }

  template <class Context>
  auto format(const npu::base::Dbg<T>& d, Context& ctx) const {
    std::string text = npu::base::debug_string(d.value, alternate);
    auto out = ctx.out();
    for (char c : text) *out++ = c;
    return out;
  }
};

// "{}" of a described type or named enum is its debug form ("{:#}" the alternate one), so check
// and assertion messages print such values directly. A type whose display form differs from its
// debug form specializes fmt::formatter for itself, which takes precedence.
template <class T>
  requires(npu::base::Described<T> || npu::base::NamedEnum<T>)
struct fmt::formatter<T, char> : fmt::formatter<npu::base::Dbg<T>> {
  template <class Context>
  auto format(const T& value, Context& ctx) const {
    return fmt::formatter<npu::base::Dbg<T>>::format(npu::base::dbg(value), ctx);
  }
};
