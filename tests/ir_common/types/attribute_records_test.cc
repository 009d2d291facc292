// Padding, clipping, sparsity and zero-point records: the slice-range check, printed and debug
// forms, JSON forms and the readers' errors.

#include <gtest/gtest.h>

#include <limits>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "config/global_config.h"
#include "ir_common/types/padding.h"
#include "ir_common/types/sparsity.h"
#include "tests/support/read_error.h"

namespace npu::ir_common {
namespace {

using npu::testing::read_error;

// For text that must be accepted. Text that must be refused goes through read_error, which returns
// the error's debug text.
template <class T>
T read(std::string_view text) {
  return base::from_json_text<T>(text).value();
}

// Offset 1 and size 2 are fixed because only the slice range matters to the check. The range is
// half-open: `end` itself is not included.
PadAxisInfo slices(std::uint64_t start, std::uint64_t end) { return PadAxisInfo{1, 2, {start, end}}; }

TEST(PadAxisInfos, CheckAgainstTheSliceCount) {
  // check() takes no slice count as an argument, so the count is set to 8 through the
  // configuration. The override has to stay alive for the whole loop.
  config::Config eight;
  eight.num_slices = 8;
  config::ScopedConfigOverride scoped(eight);
  struct Case {
    std::vector<PadAxisInfo> infos;
    std::string message;  // "" for success
  };
  const std::string overlap = "PadAxisInfos: slices_to_pad should not overlap";
  const std::string exceed = "PadAxisInfos: slices_to_pad should not exceed num_slices";
  const std::string empty = "PadAxisInfos: explicitly specified LastAxisPad should be applied to at least one slice";
  // Ranges 0..4 and 4..8 touch without overlapping, in either order, while 0..4 and 3..6 share
  // slice 3. 6..9 goes past the 8 slices, and 2..2 covers none. When an empty range comes together
  // with one that goes too far, the excess is what gets reported.
  for (const Case& c : {Case{{}, ""}, Case{{slices(0, 4), slices(4, 8)}, ""}, Case{{slices(4, 8), slices(0, 4)}, ""},
                        Case{{slices(0, 4), slices(3, 6)}, overlap}, Case{{slices(2, 2)}, empty},
                        Case{{slices(6, 9)}, exceed}, Case{{slices(5, 5), slices(0, 9)}, exceed},
                        Case{{slices(3, 5), slices(3, 4)}, overlap}}) {
    base::Status status = PadAxisInfos{c.infos}.check();
    // Success is compared as an empty message, so one comparison covers both outcomes.
    EXPECT_EQ(status.is_error() ? status.error().message() : "", c.message);
  }
}

TEST(AttributeRecords, PrintedAndDebugForms) {
  EXPECT_EQ(to_string(PadValue::zero()), "Zero");
  EXPECT_EQ(to_string(PadValue::min()), "Min");
  // Custom holds a raw bit pattern and prints in hexadecimal without leading zeros. This number is
  // 0xff800000, the pattern of negative infinity in a 32-bit float.
  EXPECT_EQ(to_string(PadValue::custom(4286578688)), "Custom(0xff800000)");
  EXPECT_EQ(to_string(PadValue::custom(0)), "Custom(0x0)");
  EXPECT_EQ(fmt::format("{}", Clipping{0, 6}), "(Min: 0, Max: 6)");
  // Whole values print without a fraction, and large ones are written out in full without an
  // exponent.
  EXPECT_EQ(fmt::format("{}", Clipping{-0.5, 1e20}), "(Min: -0.5, Max: 100000000000000000000)");
  EXPECT_EQ(fmt::format("{}", HeightWidth{3, 5}), "(H: 3, W: 5)");

  // In the debug form the slice range appears as 0..4, and PadAxisInfos keeps its name around the
  // list, which the JSON form below drops.
  const PadInfo info{PadValue::custom(255), PadAxisInfos{{PadAxisInfo{3, 1, {0, 4}}}}};
  EXPECT_EQ(base::debug_string(info),
            "PadInfo { pad_value: Custom(0xff), pad_axis_infos: PadAxisInfos([PadAxisInfo { offset: 3, size: 1, "
            "slices_to_pad: 0..4 }]) }");
  // The debug form keeps the fraction on a whole float, so the mean is 1.0 here, where the printed
  // form of Clipping shows 6.
  EXPECT_EQ(base::debug_string(Sparsity{-1, 2, 0, 4, SparseRatio{1, 0.5f, true}}),
            "Sparsity { dummy_index: -1, sparse_axis: 2, batch_axis: 0, total_batches: 4, sparse_ratio: "
            "SparseRatio { mean: 1.0, sigma: 0.5, sorted: true } }");
  EXPECT_EQ(base::debug_string(GeneralPadding{1, 2}), "GeneralPadding { begin: 1, end: 2 }");
  EXPECT_EQ(base::debug_string(Padding{1, 2, 3, 4}), "Padding { top: 1, left: 2, bottom: 3, right: 4 }");
  EXPECT_EQ(base::debug_string(ZeroPointSource{zero_point_source::Tensor{TensorIndex{7}}}), "Tensor(TensorIndex(7))");
}

TEST(AttributeRecords, JsonFormsReadBack) {
  const PadInfo info{PadValue::custom(4286578688), PadAxisInfos{{PadAxisInfo{3, 1, {0, 4}}, PadAxisInfo{0, 2, {4, 8}}}}};
  const std::string text = base::to_json_string(info);
  // The list of axis records is written as a bare array with no object around it, and a slice
  // range as an object with start and end. A custom pad value is an object keyed by its variant,
  // while Zero is just a string.
  EXPECT_EQ(text,
            R"({"pad_value":{"Custom":4286578688},"pad_axis_infos":[{"offset":3,"size":1,"slices_to_pad":{"start":0,"end":4}},)"
            R"({"offset":0,"size":2,"slices_to_pad":{"start":4,"end":8}}]})");
  EXPECT_EQ(read<PadInfo>(text), info);
  EXPECT_EQ(base::to_json_string(PadValue::zero()), R"("Zero")");

  const Sparsity sparsity{-1, 2, 0, 4, SparseRatio{1, 0.5f, true}};
  EXPECT_EQ(base::to_json_string(sparsity),
            R"({"dummy_index":-1,"sparse_axis":2,"batch_axis":0,"total_batches":4,"sparse_ratio":{"mean":1.0,"sigma":0.5,"sorted":true}})");
  EXPECT_EQ(read<Sparsity>(base::to_json_string(sparsity)), sparsity);
  const float inf = std::numeric_limits<float>::infinity();
  // JSON has no infinity or NaN, so both are written as null. That loses the value for good: the
  // Clipping reader refuses a null bound, as the last reader error below shows.
  EXPECT_EQ(base::to_json_string(SparseRatio{inf, std::nanf(""), false}), R"({"mean":null,"sigma":null,"sorted":false})");
  EXPECT_EQ(base::to_json_string(Clipping{-std::numeric_limits<double>::infinity(), 6}), R"({"min":null,"max":6.0})");

  // One value of each variant goes through writer and reader: one without content, one with a
  // signed number, one with a tensor index.
  for (const ZeroPointSource& z : {ZeroPointSource{zero_point_source::None{}}, ZeroPointSource{zero_point_source::Constant{-3}},
                                   ZeroPointSource{zero_point_source::Tensor{TensorIndex{7}}}}) {
    EXPECT_EQ(read<ZeroPointSource>(base::to_json_string(z)), z);
  }
  EXPECT_EQ(base::to_json_string(ZeroPointSource{zero_point_source::Constant{-3}}), R"({"Constant":-3})");
  EXPECT_EQ(base::to_json_string(ZeroPointSource{zero_point_source::None{}}), R"("None")");
  EXPECT_EQ(base::to_json_string(HeightWidth{3, 5}), R"({"height":3,"width":5})");
  EXPECT_EQ(read<GeneralPadding>(R"({"begin":1,"end":2})"), (GeneralPadding{1, 2}));
}

TEST(AttributeRecords, ReaderErrors) {
  EXPECT_EQ(read<PadValue>(R"("Min")"), PadValue::min());
  EXPECT_EQ(read<PadValue>(R"({"Custom":5})"), PadValue::custom(5));
  // A variant without content is accepted as a plain string or as a key with null.
  EXPECT_EQ(read<PadValue>(R"({"Zero":null})"), PadValue::zero());
  // This is 2^64 - 1. It must come back exactly, which a detour through a double could not do.
  EXPECT_EQ(read<PadValue>(R"({"Custom":18446744073709551615})"), PadValue::custom(UINT64_MAX));
  // A known name without its content and an unknown name are separate errors. A bare number cannot
  // name a variant at all, so it fails earlier.
  EXPECT_EQ(read_error<PadValue>(R"("Custom")"), "MissingEnumVariantContent");
  EXPECT_EQ(read_error<PadValue>(R"("Max")"), "UnknownEnumVariant");
  EXPECT_EQ(read_error<PadValue>("7"), R"(InvalidValue("enum variant"))");
  EXPECT_EQ(read_error<PadValue>(R"({"Custom":-1})"), "OutOfBounds");

  // An integer is accepted for a float field, and a missing `sorted` reads as false. The other two
  // fields have no default, as the missing `mean` in the next check shows.
  const SparseRatio ratio = read<SparseRatio>(R"({"mean": 1, "sigma": 0.5})");
  EXPECT_EQ(ratio, (SparseRatio{1.0f, 0.5f, false}));
  // The reader does not stop at the first bad field. It gathers one error per field in declaration
  // order, so a caller sees the three problems at once.
  EXPECT_EQ(read_error<SparseRatio>(R"({"sigma": "x", "sorted": 1})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "mean", error: MissingField }, )"
            R"(NamedFieldError { field: "sigma", error: InvalidValue("number") }, )"
            R"(NamedFieldError { field: "sorted", error: InvalidValue("bool") }] }))");
  // When the value is not an object there are no fields to report, so the error comes without the
  // list.
  EXPECT_EQ(read_error<SparseRatio>("[]"), R"(InvalidValue("object"))");

  // Valid text for the other fields, so that dummy_index alone decides the result.
  const std::string sparsity_fields = R"("sparse_axis":0,"batch_axis":0,"total_batches":1,"sparse_ratio":{"mean":0,"sigma":0})";
  // 2147483648 is one more than a signed 32-bit integer can hold. The lower check shows that
  // negative values are allowed.
  EXPECT_EQ(read_error<Sparsity>(R"({"dummy_index":2147483648,)" + sparsity_fields + "}"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "dummy_index", error: OutOfBounds }] }))");
  EXPECT_EQ(read<Sparsity>(R"({"dummy_index":-1,)" + sparsity_fields + "}").dummy_index, -1);

  // A negative number is out of bounds for an unsigned field, while a fraction cannot be converted
  // at all. `top` is valid and therefore absent from the list.
  EXPECT_EQ(read_error<Padding>(R"({"top": 1, "left": -1, "bottom": 2.5})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "left", error: OutOfBounds }, )"
            R"(NamedFieldError { field: "bottom", error: UnsupportedConversion }, )"
            R"(NamedFieldError { field: "right", error: MissingField }] }))");

  // 3000000000 is above the signed 32-bit maximum of 2147483647.
  EXPECT_EQ(read_error<ZeroPointSource>(R"({"Constant": 3000000000})"), "OutOfBounds");
  EXPECT_EQ(read_error<ZeroPointSource>(R"({"Constant": "x"})"), R"(InvalidValue("integer"))");
  // The tensor index is written as a bare number inside the variant, with no object of its own.
  EXPECT_EQ(read<ZeroPointSource>(R"({"Tensor": 7})"), (ZeroPointSource{zero_point_source::Tensor{TensorIndex{7}}}));
  EXPECT_EQ(read<ZeroPointSource>(R"("None")"), (ZeroPointSource{zero_point_source::None{}}));

  // slices_to_pad: its own form, the first failure its error; the record collects the others.
  EXPECT_EQ(read_error<PadAxisInfo>(R"({"offset":1,"size":"x","slices_to_pad":[0,4]})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "size", error: InvalidValue("unsigned integer") }, )"
            R"(NamedFieldError { field: "slices_to_pad", error: InvalidValue("map") }] }))");
  // Both ends are bad here, since start is negative and end is absent, yet only the failure of
  // start is reported.
  EXPECT_EQ(read_error<PadAxisInfo>(R"({"offset":1,"size":1,"slices_to_pad":{"start":-1}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "slices_to_pad", error: OutOfBounds }] }))");
  // The error names slices_to_pad and not the missing end, because the range reports a single
  // error without a field name.
  EXPECT_EQ(read_error<PadAxisInfo>(R"({"offset":1,"size":1,"slices_to_pad":{"start":1}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "slices_to_pad", error: MissingField }] }))");
  EXPECT_EQ(read_error<PadInfo>(R"({"pad_value":"Zero","pad_axis_infos":{}})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "pad_axis_infos", error: InvalidValue("array") }] }))");
  // Null is what the writer puts out for a bound that is not finite, and the reader does not take
  // it back.
  EXPECT_EQ(read_error<Clipping>(R"({"min":0,"max":null})"),
            R"(NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "max", error: InvalidValue("number") }] }))");
}

}  // namespace
}  // namespace npu::ir_common
