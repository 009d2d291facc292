// Compiled binaries and their debug records: forms, shared bytes, and the readers' refusals.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "container/lir/binary.h"
#include "tests/support/read_error.h"

namespace npu::container {
namespace {

using ::npu::testing::read_error;
using ir_common::Buffer;
using ir_common::TensorIndex;

// Edits one spot of a JSON text so that a test can spoil a single field of a good record. The text
// is taken by value, so the caller's copy stays whole and results can be chained.
std::string binary_text_with(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value. A
  // pattern that is not found fails the test and the text comes back unchanged.
  EXPECT_NE(at, std::string::npos) << from << " in " << text;
  // Without this check a missing pattern would pass npos to replace, which throws
  // std::out_of_range.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

Buffer bytes_of(std::vector<std::uint8_t> bytes) { return Buffer::from_vec(std::move(bytes)); }

// The debug text of an error list with exactly one entry. The inner error is pasted in as it
// stands, so names need no quotes here, while a message such as InvalidValue brings its own
// escaped quotes.
std::string named_error(std::string_view field, std::string_view error) {
  return "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"" + std::string(field) +
         "\", error: " + std::string(error) + " }] })";
}

// These values and kTraceText describe the same record and must change together; the patterns in
// RefusesMalformedFields also search for them. 65535 is the largest profile_uid the reader takes:
// 65536 is refused below as OutOfBounds.
DebugTrace sample_trace() {
  return DebugTrace{{TensorIndex{1}},
                    {TensorIndex{2}, TensorIndex{3}},
                    BacktraceTarget{backtrace_target::AsyncLoadStore{8}},
                    isa::ContextKind::Sub,
                    "note",
                    65535,
                    77,
                    ProfileLevel::Debug};
}

// The pieces join into one line without spaces. It is compared as a string, so key order and
// spacing count as well as the values.
constexpr std::string_view kTraceText =
    R"({"input_tensors":[1],"output_tensors":[2,3],"backtrace_target":{"AsyncLoadStore":8},)"
    R"("executed_context":"Sub","notes":"note","profile_uid":65535,"cycle_estimation":77,)"
    R"("profile_level":"Debug"})";

TEST(DebugTraceTest, WritesAndReadsItsForm) {
  EXPECT_EQ(base::to_json_string(sample_trace()), kTraceText);
  EXPECT_EQ(base::from_json_text<DebugTrace>(kTraceText).value(), sample_trace());
  // The same record with its optional parts emptied and a target that carries no content.
  DebugTrace bare = sample_trace();
  bare.backtrace_target = BacktraceTarget{backtrace_target::Task{}};
  bare.executed_context.reset();
  bare.cycle_estimation.reset();
  bare.notes.clear();
  const std::string text = base::to_json_string(bare);
  // One search over three neighbouring keys also pins their order: a target without content is a
  // bare name, an absent context is null, and empty notes stay an empty string rather than null.
  EXPECT_NE(text.find(R"("backtrace_target":"Task","executed_context":null,"notes":"")"),
            std::string::npos);
  EXPECT_NE(text.find(R"("cycle_estimation":null)"), std::string::npos);
  EXPECT_EQ(base::from_json_text<DebugTrace>(text).value(), bare);
}

// Each row changes one field of kTraceText and expects that field's error alone; "<read>" marks a
// text that is accepted.
TEST(DebugTraceTest, RefusesMalformedFields) {
  struct Case {
    std::string_view from;
    std::string_view to;
    std::string expected;  // the error of the one field
  };
  // Numbers are not converted: 3.0 is refused although it is whole, and -1 is out of bounds.
  // Variant names are case-sensitive. A variant without content may also come as an object with
  // one key, whose value is ignored, but AsyncLoadStore-style variants need their content, so a
  // bare "LirInstruction" is refused.
  const Case cases[] = {
      {"65535", "65536", named_error("profile_uid", "OutOfBounds")},
      {"65535", "3.0", named_error("profile_uid", "UnsupportedConversion")},
      {"65535", "65534", "<read>"},
      {R"({"AsyncLoadStore":8})", R"("LirInstruction")",
       named_error("backtrace_target", "MissingEnumVariantContent")},
      {R"({"AsyncLoadStore":8})", R"({"AsyncLoadStore":-1})",
       named_error("backtrace_target", "OutOfBounds")},
      {R"({"AsyncLoadStore":8})", R"({"Task":[1,2]})", "<read>"},
      {R"("Debug")", R"("DEBUG")", named_error("profile_level", "UnknownEnumVariant")},
      {R"("Debug")", R"({"Debug":null})", "<read>"},
      {R"("Debug")", "4", named_error("profile_level", "InvalidValue(\"enum variant\")")},
      {R"("note")", "5", named_error("notes", "InvalidValue(\"string\")")},
      {R"("Sub")", R"({"Sub":0})", "<read>"},
      {R"("Sub")", R"("sub")", named_error("executed_context", "UnknownEnumVariant")},
      {R"("output_tensors":[2,3])", R"("output_tensors":[2,-3])",
       named_error("output_tensors", "OutOfBounds")},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh copy of kTraceText, so edits do not add up.
    EXPECT_EQ(read_error<DebugTrace>(binary_text_with(std::string(kTraceText), c.from, c.to)), c.expected)
        << c.to;
  }
  // {"Task":[1,2]} is Task, written back as its bare name.
  auto task = base::from_json_text<DebugTrace>(
      binary_text_with(std::string(kTraceText), R"({"AsyncLoadStore":8})", R"({"Task":[1,2]})"));
  EXPECT_NE(base::to_json_string(task.value()).find(R"("backtrace_target":"Task")"),
            std::string::npos);
  // Only notes is present, so the other seven fields are reported, in field order.
  // executed_context and cycle_estimation are among them: they may be null, but their keys must be
  // there.
  EXPECT_EQ(read_error<DebugTrace>(R"({"notes":""})"),
            "NamedFieldErrors(ErrorList { inner: ["
            "NamedFieldError { field: \"input_tensors\", error: MissingField }, "
            "NamedFieldError { field: \"output_tensors\", error: MissingField }, "
            "NamedFieldError { field: \"backtrace_target\", error: MissingField }, "
            "NamedFieldError { field: \"executed_context\", error: MissingField }, "
            "NamedFieldError { field: \"profile_uid\", error: MissingField }, "
            "NamedFieldError { field: \"cycle_estimation\", error: MissingField }, "
            "NamedFieldError { field: \"profile_level\", error: MissingField }] })");
}

TEST(BinaryBlockTest, ReadsKindsByExactName) {
  const std::string text = R"({"size":3,"kind":"NpuSram","buffer":[1,2,3]})";
  auto block = base::from_json_text<BinaryBlock>(text).value();
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(block, (BinaryBlock{3, BlockKind::NpuSram, bytes_of({1, 2, 3})}));
  EXPECT_EQ(base::to_json_string(block), text);
  // The kind, too, is accepted as an object with one key, and the 0 under it is ignored.
  EXPECT_EQ(base::from_json_text<BinaryBlock>(binary_text_with(text, R"("NpuSram")", R"({"NpuSram":0})"))
                .value()
                .kind,
            BlockKind::NpuSram);
  EXPECT_EQ(read_error<BinaryBlock>(binary_text_with(text, "NpuSram", "npusram")),
            named_error("kind", "UnknownEnumVariant"));
  // 256 does not fit a byte. The error names the buffer field and not the position of the faulty
  // element.
  EXPECT_EQ(read_error<BinaryBlock>(binary_text_with(text, "[1,2,3]", "[1,256]")),
            named_error("buffer", "OutOfBounds"));
  // Equality looks at the bytes, not at who holds them.
  EXPECT_NE(block, (BinaryBlock{3, BlockKind::NpuSram, bytes_of({1, 2, 4})}));
}

// Some blocks are filled and others, such as dynamic_loading_block, keep their defaults, so one
// round trip covers present and absent blocks. ReportsEveryFaultyField searches the written text
// for the 64, the null dynamic_loading_block and the first io block's size of 0.
LirBinary sample_binary() {
  LirBinary binary;
  binary.binary = bytes_of({7, 8});
  binary.binary_size_in_inst_mem = 64;
  binary.weight_block = BinaryBlock{2, BlockKind::NpuDram, bytes_of({1, 2})};
  binary.io_blocks = {BinaryBlock{0, BlockKind::NpuInstruction, Buffer()}};
  binary.inputs = {TensorBlockLocation{TensorIndex{1}, 0, 16, 32}};
  binary.sram_stack_size = 5;
  binary.instruction_stack_size = 6;
  binary.backtraces = {sample_trace()};
  return binary;
}

TEST(LirBinaryTest, AbsentBlocksAreWrittenAsNullAndReadBack) {
  LirBinary none;
  const std::string text = base::to_json_string(none);
  // Absent blocks and empty lists still write their keys, since the reader requires them.
  EXPECT_EQ(text,
            R"({"binary":[],"binary_size_in_inst_mem":0,"dynamic_loading_block":null,)"
            R"("weight_block":null,"io_blocks":[],"inputs":[],"outputs":[],)"
            R"("dram_stack_block":null,"sram_heap_block":null,"sram_stack_size":0,)"
            R"("instruction_stack_size":0,"backtraces":[]})");
  EXPECT_EQ(base::from_json_text<LirBinary>(text).value(), none);
  // A missing key is not the same as null. The pattern takes the trailing comma along so that the
  // rest stays valid JSON.
  EXPECT_EQ(read_error<LirBinary>(binary_text_with(text, R"("weight_block":null,)", "")),
            named_error("weight_block", "MissingField"));

  const LirBinary full = sample_binary();
  EXPECT_EQ(base::from_json_text<LirBinary>(base::to_json_string(full)).value(), full);
  // A copy shares its bytes.
  const LirBinary copy = full;
  EXPECT_TRUE(copy.binary.shares_storage_with(full.binary));
  // Sharing also holds for a buffer inside a block that may be absent.
  EXPECT_TRUE(copy.weight_block->buffer.shares_storage_with(full.weight_block->buffer));
}

// Three faults go into one text, to show that reading goes on after the first one and collects the
// rest.
TEST(LirBinaryTest, ReportsEveryFaultyField) {
  const std::string text = base::to_json_string(sample_binary());
  // A number in quotes is not converted.
  std::string broken = binary_text_with(text, R"("binary_size_in_inst_mem":64)",
                                R"("binary_size_in_inst_mem":"64")");
  // Null would mean absent; an array is neither null nor an object, so the error asks for an
  // object.
  broken = binary_text_with(broken, R"("dynamic_loading_block":null)", R"("dynamic_loading_block":[])");
  // The pattern includes the io_blocks key so that the edit lands in that list's first block and
  // not in another record with a size.
  broken = binary_text_with(broken, R"("io_blocks":[{"size":0)", R"("io_blocks":[{"size":-1)");
  // Errors follow field order. The fault inside an io block arrives as a nested error list under
  // io_blocks, without the block's index.
  EXPECT_EQ(read_error<LirBinary>(broken),
            "NamedFieldErrors(ErrorList { inner: ["
            "NamedFieldError { field: \"binary_size_in_inst_mem\", error: "
            "InvalidValue(\"unsigned integer\") }, "
            "NamedFieldError { field: \"dynamic_loading_block\", error: "
            "InvalidValue(\"object\") }, "
            "NamedFieldError { field: \"io_blocks\", error: NamedFieldErrors(ErrorList { inner: "
            "[NamedFieldError { field: \"size\", error: OutOfBounds }] }) }] })");
}

}  // namespace
}  // namespace npu::container
