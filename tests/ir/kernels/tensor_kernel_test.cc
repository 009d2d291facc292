// Tensor kernels: logical inputs, the kernel check in pipeline order with the table above every
// cause, the write stage's check, the printed table, debug forms and the readers.
#include "ir/kernels/tensor_kernel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_value.h"
#include "base/json_writer.h"
#include "tests/ir/kernels/tensor_kernel_fixtures.h"

namespace npu::ir {
namespace {

using ir_common::AxisTag;
using ir_common::ElementKind;
using ir_common::ElementType;
using kernel_fixtures::kernel_read;
using kernel_fixtures::ls_shape;
using kernel_fixtures::ls_tag;
using kernel_fixtures::one_field_error;
using tensor_kernel_fixtures::bare_read;
using tensor_kernel_fixtures::copy_kernel;
using tensor_kernel_fixtures::descriptor;
using tensor_kernel_fixtures::einsum_kernel;
using tensor_kernel_fixtures::et;
using tensor_kernel_fixtures::quantized_int8;
using tensor_kernel_fixtures::reduce_over_c;
using tensor_kernel_fixtures::square_program;
using tensor_kernel_fixtures::verdict;
using tensor_kernel_fixtures::with_subtraction;

// Has the shape of the reads in einsum_kernel(), so it can replace one of them without upsetting
// the axes. It delivers RawInt32, not the Float32 that the kernel's einsum stage expects by
// default.
Read tk_int8_read() { return bare_read(ls_shape({{"C", 64}, {"W", 8}}), ElementKind::RawInt8); }

// A read with a Tensor subtraction takes the read right after it as its zero points, and the two
// form one logical input. Read 0 takes read 1 here and read 2 stands alone, so three reads make
// two logical inputs.
TEST(TensorKernelNamedReads, LogicalInputs) {
  TensorKernel kernel;
  kernel.reads = {with_subtraction(tk_int8_read(), subtraction::Tensor{}), tk_int8_read(),
                  tk_int8_read()};
  auto named = kernel.named_reads();
  ASSERT_TRUE(named.has_value());
  EXPECT_EQ(*named, (std::vector<NamedRead>{{0, 1}, {2, std::nullopt}}));
  // Input descriptors are counted per read, zero points included, while the read outputs are
  // counted per logical input.
  EXPECT_EQ(kernel.input_descriptors().size(), 3u);
  auto outputs = kernel.read_output_descriptors();
  ASSERT_TRUE(outputs.has_value());
  EXPECT_EQ(outputs->size(), 2u);

  // Now read 2 wants zero points as well, and no read follows it.
  kernel.reads.back().subtraction.value = subtraction::Tensor{};
  EXPECT_EQ(verdict(kernel.named_reads()), "next read for subtraction tensor should be exist");
  // Having no reads is no error at this level: the list is just empty. It is verify() that insists
  // on at least one input.
  EXPECT_TRUE(TensorKernel{}.named_reads()->empty());
}

// With an einsum stage, its output takes the place of the first two logical inputs and the
// remaining ones follow. Without the stage, the program is bound to the read outputs directly.
TEST(TensorKernelDescriptors, ProgramInputs) {
  TensorKernel with_einsum = einsum_kernel();
  // Delivered as Float32, this extra read has the same descriptor as the einsum output. The two
  // equal entries expected below therefore come from different sources: the first is the stage,
  // the second is this read.
  with_einsum.reads.push_back(bare_read(ls_shape({{"W", 8}}), ElementKind::Bfloat16));
  auto bound = with_einsum.vector_ops_input_descriptors();
  ASSERT_TRUE(bound.has_value());
  EXPECT_EQ(*bound, (std::vector<TensorDescriptor>{
                        descriptor(ls_shape({{"W", 8}}), et(ElementKind::Float32)),
                        descriptor(ls_shape({{"W", 8}}), et(ElementKind::Float32))}));
  TensorKernel plain = copy_kernel();
  EXPECT_EQ(*plain.vector_ops_input_descriptors(),
            (std::vector<TensorDescriptor>{
                descriptor(ls_shape({{"W", 4}, {"C", 8}}), et(ElementKind::Float32))}));
  EXPECT_EQ(plain.output_descriptor(), plain.write.output);
  // Other callers may ask before the kernel was checked, so a kernel without reads gets a report
  // that names what is needed.
  EXPECT_EQ(verdict(TensorKernel{}.vector_ops_input_descriptors()),
            "vector-ops input descriptors need the logical inputs that the kernel check "
            "establishes");
}

// The rows start from a copy or einsum kernel that passes and follow the data from the reads to
// the write. Where a row upsets more than one rule, the expected message shows which check comes
// first.
TEST(TensorKernelVerify, PipelineInOrder) {
  struct Case {
    const char* what;
    TensorKernel kernel;
    std::string expected;
  };
  // The message about write tags prints them in debug form, so the expected text is put together
  // from these two pieces.
  const std::string kTagC = "LabelStride { label: AxisTagLabel { inner: \"C\" }, stride: 1 }";
  const std::string kTagW = "LabelStride { label: AxisTagLabel { inner: \"W\" }, stride: 1 }";
  // Takes the kernel by value and returns it after the change, so a row can be written in place as
  // one expression.
  auto changed = [](TensorKernel kernel, auto change) {
    change(kernel);
    return kernel;
  };
  // A Tensor subtraction on read 0 of the einsum kernel swallows read 1, which leaves one logical
  // input where the stage needs two. A Float64 read is delivered as Float32 and so matches the
  // stage's input type; the read check is what refuses it. A stride of step 0 passes no shape on
  // to later stages, and its own report comes back as the cause.
  const std::vector<Case> cases = {
      {"copy kernel", copy_kernel(), "ok"},
      {"einsum kernel", einsum_kernel(), "ok"},
      {"no reads", changed(copy_kernel(), [](TensorKernel& k) { k.reads.clear(); }),
       "At least one input should be given"},
      {"last read waits for a subtraction tensor",
       changed(copy_kernel(),
               [](TensorKernel& k) { k.reads[0].subtraction.value = subtraction::Tensor{}; }),
       "next read for subtraction tensor should be exist"},
      {"one logical input for the einsum stage",
       changed(einsum_kernel(),
               [](TensorKernel& k) { k.reads[0].subtraction.value = subtraction::Tensor{}; }),
       "At least two inputs should be given"},
      {"zero point without einsum stage",
       changed(copy_kernel(),
               [](TensorKernel& k) {
                 // A fixed subtraction value counts as a zero point too, not just a subtraction
                 // tensor. The copy kernel has no einsum stage, so there is no operand on which
                 // one would be allowed.
                 k.reads.push_back(with_subtraction(tk_int8_read(), subtraction::Single{1}));
               }),
       "Only ein_ops inputs can have zero point"},
      {"zero point on einsum operand 1",
       changed(einsum_kernel(),
               [](TensorKernel& k) {
                 // RawInt8 reads arrive as RawInt32, so the stage and both sides of the write have
                 // to change type with them. Otherwise the row would fail on a type mismatch and
                 // say nothing about the zero point.
                 k.ein_ops = reduce_over_c(ElementKind::RawInt32);
                 k.reads = {tk_int8_read(), with_subtraction(tk_int8_read(), subtraction::Single{1})};
                 k.write.input.element_type = et(ElementKind::RawInt32);
                 k.write.output.element_type = et(ElementKind::RawInt32);
               }),
       "ok"},
      {"zero point on logical input 2",
       changed(einsum_kernel(),
               [](TensorKernel& k) {
                 // The stage consumes logical inputs 0 and 1. This one is number 2 and goes past
                 // it, so the subtraction that was accepted on operand 1 is refused here.
                 k.reads.push_back(with_subtraction(tk_int8_read(), subtraction::Single{1}));
               }),
       "Only ein_ops inputs can have zero point"},
      {"Int8 read against a Float32 einsum input",
       changed(einsum_kernel(),
               [](TensorKernel& k) { k.reads[1].input.element_type = quantized_int8(-1, 1); }),
       "Type mismatch between Read output and EinOps input: &read_output_type (RawInt32) != "
       "einops_input_type (Float32)"},
      {"Float64 read passes the type test, not the read check",
       changed(einsum_kernel(),
               [](TensorKernel& k) { k.reads[0].input.element_type = et(ElementKind::Float64); }),
       "type passed to tensor kernel should be lowerable to f32 or i32"},
      {"einsum operand refused by its read check",
       changed(einsum_kernel(),
               [](TensorKernel& k) { k.reads[1].strides = {{ls_tag("H"), 2}}; }),
       "axis should be contained in the given shape"},
      {"reduce check", changed(einsum_kernel(), [](TensorKernel& k) { k.ein_ops->reduce.mode = ReduceMode::Mul; }),
       "DPE allows only add and max for reducing"},
      {"bad read output without einsum stage is a report",
       changed(copy_kernel(), [](TensorKernel& k) { k.reads[0].strides = {{ls_tag("W"), 0}}; }),
       "stride of axis W_1: step should not be 0"},
      {"program inputs counted",
       changed(copy_kernel(),
               [](TensorKernel& k) {
                 // The program gets a second input while the kernel still delivers one descriptor.
                 // The counts are compared before the program's own check, which would otherwise
                 // object to the unused DefId(5).
                 VectorOps program = square_program();
                 program.inputs.push_back(DefId{5});
                 k.vector_ops = program;
               }),
       "input_descriptors.len() (1) != vector_ops.inputs.len() (2)"},
      {"program checked",
       changed(copy_kernel(),
               [](TensorKernel& k) { k.vector_ops = VectorOps{{DefId{1}}, {}}; }),
       "&self.inputs ([DefId(1)]) != &self.input_tensors() ([])"},
      {"program typed and written", changed(copy_kernel(), [](TensorKernel& k) { k.vector_ops = square_program(); }),
       "ok"},
      {"write input type",
       changed(copy_kernel(),
               [](TensorKernel& k) { k.write.input.element_type = et(ElementKind::Bfloat16); }),
       "&self.write.input().element_type (Bfloat16) != &output.element_type (Float32)"},
      {"write input tags",
       changed(copy_kernel(),
               [](TensorKernel& k) { k.write.input.shape = ls_shape({{"C", 8}, {"W", 4}}); }),
       "self.write.input().shape.iter_non_trivial_tags().collect_vec() ([" + kTagC + ", " + kTagW +
           "]) != output.shape.iter_non_trivial_tags().collect_vec() ([" + kTagW + ", " + kTagC +
           "])"},
      {"write input tags, size-1 axes ignored",
       changed(copy_kernel(),
               [](TensorKernel& k) {
                 // Axes of size 1 are left out before the tags are compared, so the added N does
                 // not matter. The order of the remaining axes does, as the row with C and W
                 // swapped shows.
                 k.write.input.shape = ls_shape({{"N", 1}, {"W", 4}, {"C", 8}});
               }),
       "ok"},
      {"write stage's own check",
       changed(copy_kernel(),
               [](TensorKernel& k) { k.write.output.element_type = et(ElementKind::Float64); }),
       "unsupported type: f64"},
  };
  // verdict() takes the innermost message, so the table that verify() puts above it stays out of
  // these comparisons.
  for (const Case& c : cases) EXPECT_EQ(verdict(c.kernel.verify()), c.expected) << c.what;
}

// A failed check reports two layers: the rendered table outside and the cause inside. Comparing
// the whole chain also catches a layer added or lost.
TEST(TensorKernelVerify, TableAboveTheCause) {
  TensorKernel kernel = copy_kernel();
  kernel.reads.clear();
  auto status = kernel.verify();
  ASSERT_TRUE(status.is_error());
  EXPECT_EQ(status.error().chain(),
            (std::vector<std::string>{kernel.to_table().render(),
                                      "At least one input should be given"}));
  // A read whose output cannot be computed fails with the placeholder in the table.
  kernel = copy_kernel();
  // The table is rendered while this failure is being reported, so it must cope with the very read
  // that caused it.
  kernel.reads[0].strides = {{ls_tag("W"), 0}};
  status = kernel.verify();
  ASSERT_TRUE(status.is_error());
  // message() gives the outer layer, here the table, unlike verdict(), which gives the cause.
  EXPECT_NE(status.error().message().find("<error: stride of axis W_1: step should not be 0>"),
            std::string::npos);
}

// A write may change the element type and the order of the axes, but not the set of axes larger
// than 1. The shapes are sorted before they are compared, which is why the swapped axes of
// copy_kernel() pass.
TEST(WriteVerify, ConversionsAndAxes) {
  struct Case {
    const char* what;
    Write write;
    std::string expected;
  };
  const auto w8 = ls_shape({{"W", 8}});
  const ElementType int32 = ElementType::quantized(ElementKind::Int32, {{{-1, 1}}, {}});
  // Uses the same shape on both sides, so in these rows the types alone decide the outcome.
  auto conversion = [&](ElementType from, ElementType to) {
    return Write{descriptor(w8, std::move(from)), descriptor(w8, std::move(to))};
  };
  // Float64 as output is reported as an unsupported type and not as an unsupported conversion, so
  // the output type is judged before the pair. Conversions have a direction: Float32 to Bfloat16
  // passes, the reverse does not. The last row has a Broadcast axis of size 1, which the
  // comparison of sizes would skip, yet its tag is refused.
  const std::vector<Case> cases = {
      {"RawInt32 to Int8", conversion(et(ElementKind::RawInt32), quantized_int8(-1, 1)), "ok"},
      {"Float32 to Bfloat16", conversion(et(ElementKind::Float32), et(ElementKind::Bfloat16)), "ok"},
      {"Int8 to Int8 of other parameters", conversion(quantized_int8(-1, 1), quantized_int8(-2, 2)),
       "ok"},
      {"RawUint8 to Uint8", conversion(et(ElementKind::RawUint8),
                                       ElementType::quantized(ElementKind::Uint8, {{{0, 1}}, {}})),
       "ok"},
      {"Int8 to Int32", conversion(quantized_int8(-1, 1), int32),
       "Unsupported conversion in commit unit: " + quantized_int8(-1, 1).to_string() + " -> " +
           int32.to_string()},
      {"Float32 to Float64", conversion(et(ElementKind::Float32), et(ElementKind::Float64)),
       "unsupported type: f64"},
      {"Float32 to RawInt32", conversion(et(ElementKind::Float32), et(ElementKind::RawInt32)),
       "Unsupported conversion in commit unit: f32 -> raw_i32"},
      {"Bfloat16 to Float32", conversion(et(ElementKind::Bfloat16), et(ElementKind::Float32)),
       "Unsupported conversion in commit unit: bf16 -> f32"},
      {"size-1 axis on the input side only",
       Write{descriptor(ls_shape({{"N", 1}, {"W", 8}}), et(ElementKind::Float32)),
             descriptor(w8, et(ElementKind::Float32))},
       "ok"},
      {"size-8 axis tagged differently",
       Write{descriptor(w8, et(ElementKind::Float32)),
             descriptor(ls_shape({{"H", 8}}), et(ElementKind::Float32))},
       "self.input_shape().iter().filter(|x| x.size > 1).sorted().collect_vec() ([W_1=8]) != "
       "self.output_shape().iter().filter(|x| x.size > 1).sorted().collect_vec() ([H_1=8])"},
      {"Broadcast input axis of size 1",
       Write{descriptor(ir_common::TaggedShape{{{AxisTag::broadcast(), 1}, {ls_tag("W"), 8}}},
                        et(ElementKind::Float32)),
             descriptor(w8, et(ElementKind::Float32))},
       "axis_tag should be label_stride"},
  };
  for (const Case& c : cases) EXPECT_EQ(verdict(c.write.verify()), c.expected) << c.what;
}

TEST(TensorKernelTable, NamesRowsAndStyle) {
  TensorKernel kernel = einsum_kernel();
  // These reads deliver RawInt32 to a Float32 stage, so verify() would refuse the kernel; the
  // table does not depend on that. Entries are numbered by read and not by logical input, so the
  // zero points of read 0 appear as INPUT[1].
  kernel.reads = {with_subtraction(tk_int8_read(), subtraction::Tensor{}), tk_int8_read(),
                  tk_int8_read()};
  std::vector<std::string> names;
  // The loop reads a member of a temporary table. Binding rows directly keeps that table alive for
  // the whole loop; a function call in between would not.
  for (const base::TableRow& row : kernel.to_table().rows) {
    if (!row[0].text.empty()) names.push_back(row[0].text);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"INPUT[0]", "INPUT[1]", "INPUT[2]", "EinOps", "Write"}));

  // The widest cell sets the column width. Here it is the bf16 line, so the f32 lines carry one
  // more space before the border. The continuation rows leave the name cell empty, and the text
  // ends without a line break.
  TensorKernel small;
  small.reads = {bare_read(ls_shape({{"W", 4}}))};
  small.write = Write{descriptor(ls_shape({{"W", 4}}), et(ElementKind::Float32)),
                      descriptor(ls_shape({{"W", 4}}), et(ElementKind::Bfloat16))};
  const std::string expected =
      "+----------+------------------------------------+\n"
      "| INPUT[0] | shape: [W_1=4], element_type: f32  |\n"
      "+----------+------------------------------------+\n"
      "|          | shape: [W_1=4], element_type: f32  |\n"
      "+----------+------------------------------------+\n"
      "| Write    | shape: [W_1=4], element_type: f32  |\n"
      "+----------+------------------------------------+\n"
      "|          | shape: [W_1=4], element_type: bf16 |\n"
      "+----------+------------------------------------+";
  EXPECT_EQ(fmt::format("{}", small), expected);
}

// Also fixes the defaults: a new kernel has no reads and neither optional stage, and its write
// goes from an empty Float32 shape to another. The reader test below compares against this same
// value.
TEST(TensorKernelForms, DebugForms) {
  TensorKernel kernel;
  EXPECT_EQ(base::debug_string(kernel),
            "TensorKernel { reads: [], ein_ops: None, vector_ops: None, write: Write { input: "
            "TensorDescriptor { shape: [], element_type: Float32 }, output: TensorDescriptor { "
            "shape: [], element_type: Float32 } } }");
}

// A stage that is absent must be given as null. Leaving its key out is an error, so a misspelled
// key cannot pass for a missing stage.
TEST(TensorKernelJson, Readers) {
  const std::string write =
      R"("write": {"input": {"shape": {"inner": []}, "element_type": "Float32"},
                   "output": {"shape": {"inner": []}, "element_type": "Float32"}})";
  EXPECT_EQ(kernel_read<TensorKernel>(R"({"reads": [], "vector_ops": null, )" + write + "}"),
            one_field_error("ein_ops", "MissingField"));
  EXPECT_EQ(kernel_read<TensorKernel>(R"({"reads": [], "ein_ops": null, "vector_ops": null, )" +
                                      write + "}"),
            base::debug_string(TensorKernel{}));
  EXPECT_EQ(kernel_read<TensorKernel>("[]"), "InvalidValue(\"object\")");
  // Every bad field is reported, each under its key.
  EXPECT_EQ(kernel_read<TensorKernel>(R"({"reads": 1, "ein_ops": null, "write": 2})"),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"reads\", error: "
            "InvalidValue(\"array\") }, NamedFieldError { field: \"vector_ops\", error: "
            "MissingField }, NamedFieldError { field: \"write\", error: InvalidValue(\"object\") "
            "}] })");
  EXPECT_EQ(kernel_read<Write>(R"({"input": {"shape": {"inner": []}, "element_type": "Float32"}})"),
            one_field_error("output", "MissingField"));
}

TEST(TensorKernelJson, RoundTrip) {
  // The kernel fills both optional stages, a tile and a Tensor subtraction. Read 2 would deliver
  // RawInt32 to the Float32 einsum stage, so verify() would refuse it; reading JSON does not run
  // that check.
  TensorKernel kernel = einsum_kernel();
  kernel.reads[0] = with_subtraction(kernel.reads[0], subtraction::Tensor{});
  kernel.reads.push_back(bare_read(ls_shape({{"C", 64}, {"W", 8}}), ElementKind::RawInt8));
  kernel.reads[1].tiles = {{ls_tag("N"), 2}};
  kernel.vector_ops = square_program();
  const std::string text = base::to_json_string(kernel);
  auto document = base::parse_json_text(text);
  ASSERT_TRUE(document.has_value());
  auto read = TensorKernel::from_value(*document);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, kernel);
  // Searching backwards from position 0 can match only at the start, so this requires the text to
  // begin with the reads. The searches below show that the other keys are present, not how they
  // are ordered among themselves.
  EXPECT_EQ(text.rfind(R"({"reads":[)", 0), 0u) << text;
  EXPECT_NE(text.find(R"(,"ein_ops":{)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(,"vector_ops":{)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"(,"write":{"input":)"), std::string::npos) << text;
  // Holds when the text is found: absent stages are written as null and not dropped, which the
  // reader needs because it requires both keys.
  EXPECT_EQ(base::to_json_string(copy_kernel()).find(R"("ein_ops":null,"vector_ops":null)") ==
                std::string::npos,
            false);
}

}  // namespace
}  // namespace npu::ir
