// The aten value types: printed forms, JSON text, the readers' exact failure kinds, and the
// relaxed equality of scalars.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "aten/value_types.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"

namespace npu::aten {
namespace {

using npu::testing::read_error;

// Checks the small value types used inside aten operators: ScalarType, Device, TensorOptions and
// Scalar. Tables compare the debug and JSON texts, the forms the readers tolerate, and the exact
// printed error for rejected input, where named() builds the text of a failure in a single field.
// The last two tests set strict equality, which separates an integer from a float, against
// relaxed_eq, which compares the two by exact numeric value.
std::string named(std::string_view field, std::string_view error) {
  return "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"" + std::string(field) +
         "\", error: " + std::string(error) + " }] })";
}

TEST(AtenValueTypes, PrintedAndJsonForms) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Holds finished strings, since the rows come from values of different types that could not
  // share one field.
  struct Case {
    std::string debug;
    std::string json;
    std::string actual_debug;
    std::string actual_json;
  };
  // Runs both printers when the row is built and keeps their output beside the expected texts; the
  // generic parameter lets one helper serve all four types.
  auto row = [](const auto& value, std::string debug, std::string json) {
    return Case{std::move(debug), std::move(json), base::debug_string(value),
                base::to_json_string(value)};
  };
  // The two formats differ for floats: 100.0 is Float(100) in debug text but 100.0 in JSON. NaN
  // and negative infinity remain distinct in debug text, while both become null in JSON, so the
  // JSON loses which one it was.
  const std::vector<Case> cases = {
      row(ScalarType::Float, "Float", R"("Float")"),
      row(ScalarType::Uint8, "Uint8", R"("Uint8")"),
      row(ScalarType::BFloat16, "BFloat16", R"("BFloat16")"),
      row(Device::cuda(3), "Cuda(3)", R"({"Cuda":3})"),
      row(Device(device::Vulkan{}), "Vulkan", R"("Vulkan")"),
      row(TensorOptions{ScalarType::Float, Device::cpu()},
          "TensorOptions { kind: Float, device: Cpu }", R"({"kind":"Float","device":"Cpu"})"),
      row(TensorOptions{ScalarType::Half, Device::cuda(1)},
          "TensorOptions { kind: Half, device: Cuda(1) }",
          R"({"kind":"Half","device":{"Cuda":1}})"),
      row(Scalar::of_int(-5), "Int(-5)", R"({"Int":{"value":-5}})"),
      row(Scalar::of_float(100.0), "Float(100)", R"({"Float":{"value":100.0}})"),
      row(Scalar::of_float(0.25), "Float(0.25)", R"({"Float":{"value":0.25}})"),
      row(Scalar::of_float(1e-7), "Float(0.0000001)", R"({"Float":{"value":1e-7}})"),
      row(Scalar::of_float(-0.0), "Float(-0)", R"({"Float":{"value":-0.0}})"),
      row(Scalar::of_float(nan), "Float(NaN)", R"({"Float":{"value":null}})"),
      row(Scalar::of_float(-inf), "Float(-inf)", R"({"Float":{"value":null}})"),
      row(Scalar::of_bool(false), "Bool(false)", R"({"Bool":{"value":false}})"),
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual_debug, c.debug);
    EXPECT_EQ(c.actual_json, c.json) << c.debug;
  }
  // A scalar is one leaf even in the one-item-per-line layout; the device index is not.
  EXPECT_EQ(base::debug_string(Scalar::of_int(1), true), "Int(1)");
  // The index is an item of its own here, so it moves to an indented line with a trailing comma.
  EXPECT_EQ(base::debug_string(Device::cuda(0), true), "Cuda(\n    0,\n)");
  EXPECT_EQ(fmt::format("{}", Scalar::of_float(1.0)), "Float(1)");
}

// Covers input the writer would not produce but the readers accept: content on a variant without
// fields, several variant names in one object, and unknown keys.
TEST(AtenValueTypes, ReadersAcceptTheLenientForms) {
  EXPECT_EQ(*base::from_json_text<ScalarType>(R"({"Float":true})"), ScalarType::Float);
  // The order in the text does not decide: Int is written second and is still the one chosen.
  EXPECT_EQ(*base::from_json_text<ScalarType>(R"({"Int64":null,"Int":null})"), ScalarType::Int);
  EXPECT_EQ(*base::from_json_text<Device>(R"({"Mps":1,"Cpu":1})"), Device::cpu());
  EXPECT_EQ(*base::from_json_text<Device>(R"({"Cpu":{}})"), Device::cpu());
  // The largest unsigned 64-bit index has to arrive intact, which a detour through a signed
  // integer or a double would not allow.
  EXPECT_EQ(*base::from_json_text<Device>(R"({"Cuda":18446744073709551615})"),
            Device::cuda(UINT64_MAX));
  EXPECT_EQ(*base::from_json_text<TensorOptions>(R"({"kind":"Half","device":"Cpu","pin":true})"),
            (TensorOptions{ScalarType::Half, Device::cpu()}));
  // An integer is accepted where a float is expected. The reverse does not hold: 2.0 for an Int is
  // an UnsupportedConversion.
  EXPECT_EQ(*base::from_json_text<Scalar>(R"({"Float":{"value":2}})"), Scalar::of_float(2.0));
  EXPECT_EQ(*base::from_json_text<Scalar>(R"({"Bool":{"value":true},"Int":{"value":-3}})"),
            Scalar::of_int(-3));
  // The lowest 64-bit integer has no positive counterpart in range, so parsing the digits first
  // and negating afterwards as a signed value would overflow.
  EXPECT_EQ(*base::from_json_text<Scalar>(R"({"Int":{"value":-9223372036854775808}})"),
            Scalar::of_int(INT64_MIN));
}

TEST(AtenValueTypes, ReaderFailureKinds) {
  // The kind of error tells how far the reader got. For a Cuda index, -1 is an integer outside the
  // range, 1.0 is a number of the wrong form, and "0" is not a number. Problems inside a field are
  // wrapped with its name, as for the device of TensorOptions, but {"Int":1} fails unwrapped
  // because the content itself is no object. Missing fields are collected: an empty TensorOptions
  // object reports both kind and device in one error.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {read_error<ScalarType>(R"("float")"), "UnknownEnumVariant"},
      {read_error<ScalarType>(R"({"float":1})"), "UnknownEnumVariant"},
      {read_error<ScalarType>("3"), R"(InvalidValue("enum variant"))"},
      {read_error<Device>(R"("Cuda")"), "MissingEnumVariantContent"},
      {read_error<Device>(R"("Gpu")"), "UnknownEnumVariant"},
      {read_error<Device>(R"({"Cuda":-1})"), "OutOfBounds"},
      {read_error<Device>(R"({"Cuda":1.0})"), "UnsupportedConversion"},
      {read_error<Device>(R"({"Cuda":"0"})"), R"(InvalidValue("unsigned integer"))"},
      {read_error<Device>("null"), R"(InvalidValue("enum variant"))"},
      {read_error<TensorOptions>("[]"), R"(InvalidValue("object"))"},
      {read_error<TensorOptions>("{}"),
       R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "kind", error: MissingField }, NamedFieldError { field: "device", error: MissingField }] }))"},
      {read_error<TensorOptions>(R"({"device":"Cuda","kind":"Float"})"),
       named("device", "MissingEnumVariantContent")},
      {read_error<Scalar>(R"("Int")"), "MissingEnumVariantContent"},
      {read_error<Scalar>(R"("Half")"), "UnknownEnumVariant"},
      {read_error<Scalar>("1"), R"(InvalidValue("enum variant"))"},
      {read_error<Scalar>(R"({"value":1})"), "UnknownEnumVariant"},
      {read_error<Scalar>(R"({"Int":1})"), R"(InvalidValue("object"))"},
      {read_error<Scalar>(R"({"Int":{"value":2.0}})"), named("value", "UnsupportedConversion")},
      {read_error<Scalar>(R"({"Int":{"value":9223372036854775808}})"),
       named("value", "OutOfBounds")},
      {read_error<Scalar>(R"({"Int":{"value":"1"}})"), named("value", R"(InvalidValue("integer"))")},
      {read_error<Scalar>(R"({"Int":{}})"), named("value", "MissingField")},
      {read_error<Scalar>(R"({"Float":{"value":null}})"),
       named("value", R"(InvalidValue("number"))")},
      {read_error<Scalar>(R"({"Bool":{"value":1}})"), named("value", R"(InvalidValue("bool"))")},
  };
  // Whole texts are compared, so the order of the collected field errors counts too.
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

TEST(AtenValueTypes, StructuralEqualityKeepsTheVariant) {
  // The number is the same, but the variants differ, and strict equality looks at the variant as
  // well.
  EXPECT_NE(Scalar::of_int(1), Scalar::of_float(1.0));
  // Floats follow the usual floating-point comparison: the two zeros are equal although they print
  // differently, and NaN is unequal even to itself.
  EXPECT_EQ(Scalar::of_float(0.0), Scalar::of_float(-0.0));
  EXPECT_NE(Scalar::of_float(std::nan("")), Scalar::of_float(std::nan("")));
}

// Integers and floats may be equal across variants, but a bool matches only another bool: Int(1)
// and Bool(true) are different.
TEST(AtenValueTypes, RelaxedEquality) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    Scalar a;
    Scalar b;
    bool equal;
  };
  // The large numbers sit where a careless conversion would give a wrong match. 4294967296 is 2^32
  // and would become 0 if cut to 32 bits. 9007199254740993 is 2^53 + 1, which a double cannot
  // hold; rounding it gives 9007199254740992 and a false match. INT64_MAX would likewise round up
  // to 2^63, one more than its real value, whereas INT64_MIN is exactly -2^63 and does match.
  const std::vector<Case> cases = {
      {Scalar::of_int(1), Scalar::of_float(1.0), true},
      {Scalar::of_float(1.0), Scalar::of_int(1), true},
      {Scalar::of_int(-7), Scalar::of_float(-7.0), true},
      {Scalar::of_int(0), Scalar::of_float(-0.0), true},
      {Scalar::of_int(1), Scalar::of_float(1.5), false},
      {Scalar::of_int(1), Scalar::of_bool(true), false},
      {Scalar::of_bool(false), Scalar::of_float(0.0), false},
      {Scalar::of_bool(true), Scalar::of_bool(true), true},
      {Scalar::of_float(nan), Scalar::of_float(nan), false},
      {Scalar::of_int(0), Scalar::of_float(nan), false},
      {Scalar::of_int(INT64_MAX), Scalar::of_float(inf), false},
      {Scalar::of_int(4294967296), Scalar::of_int(4294967296), true},
      {Scalar::of_int(4294967296), Scalar::of_int(0), false},
      // Exact beyond 32 bits: no narrowing, and no rounding of the integer to a float.
      {Scalar::of_int(4294967296), Scalar::of_float(4294967296.0), true},
      {Scalar::of_int(-3000000000), Scalar::of_float(-3000000000.0), true},
      {Scalar::of_int(9007199254740993), Scalar::of_float(9007199254740992.0), false},
      {Scalar::of_float(9007199254740992.0), Scalar::of_int(9007199254740992), true},
      {Scalar::of_int(INT64_MIN), Scalar::of_float(-9223372036854775808.0), true},
      {Scalar::of_int(INT64_MAX), Scalar::of_float(9223372036854775808.0), false},
  };
  for (const Case& c : cases) {
    // Arguments are passed in one order only, so the first two rows swap the same pair to cover
    // both directions.
    EXPECT_EQ(relaxed_eq(c.a, c.b), c.equal)
        << base::debug_string(c.a) << " vs " << base::debug_string(c.b);
  }
}

}  // namespace
}  // namespace npu::aten
