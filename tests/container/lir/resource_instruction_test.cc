// Resource instructions and their two small unions: every kind written and read back, the
// probing order, tuple lengths and positioned payload errors.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "container/lir/resource_instruction.h"
#include "tests/support/read_error.h"

namespace npu::container {
namespace {

using ::npu::testing::read_error;

constexpr std::string_view kOp = R"({"name":"n","option":{"Noop":{"input":1,"output":2}}})";

std::string with_op(std::string_view pattern) {
  std::string text(pattern);
  text.replace(text.find("OP"), 2, kOp);
  return text;
}

// Each text reads and is written back unchanged.
TEST(ResourceInstructionTest, EveryKindRoundTrips) {
  const std::string texts[] = {
      with_op(R"({"Instruction":[OP,12,3,[1,2]]})"),
      with_op(R"({"Instruction":[OP,0,null,[]]})"),
      R"({"Wait":{"index":null,"target":"MainContext"}})",
      R"({"Wait":{"index":4,"target":{"Dma":255}}})",
      R"({"Commit":7})",
      R"({"PageTableUpdate":{"0":64,"1":65}})",
      with_op(R"({"LoadSfr":[OP,null]})"),
      with_op(R"({"LoadSfr":[OP,9]})"),
      R"({"InlineCode":[[[5,"Sram"],[6,"VAcc"]],"x"]})",
      R"({"InvalidateCache":3})",
      R"({"SyncRelease":["Core",4]})",
      R"({"SyncAcquire":["Core",2]})",
      R"({"ClusterWait":{"Tensor":4}})",
      R"({"SyncSend":["Cluster",{"Instruction":9}]})",
      R"({"SyncRecv":["CoreCluster",{"Tensor":0}]})",
      R"({"SyncBarrier":"CoreCluster"})",
  };
  for (const std::string& text : texts) {
    auto read = base::from_json_text<ResourceInstruction>(text);
    ASSERT_TRUE(read.has_value()) << text << ": " << read.error().message();
    EXPECT_EQ(base::to_json_string(*read), text);
  }
}

TEST(ResourceInstructionTest, ReadsTheFirstKindPresentAndDropsExtraElements) {
  struct Case {
    std::string_view text;
    std::string_view written;
  };
  const Case cases[] = {
      {R"({"Commit":3,"Wait":{"index":null,"target":"SubContext"}})",
       R"({"Wait":{"index":null,"target":"SubContext"}})"},
      {R"({"SyncRelease":["Core",4,99]})", R"({"SyncRelease":["Core",4]})"},
      {R"({"PageTableUpdate":{"10":1,"2":3}})", R"({"PageTableUpdate":{"2":3,"10":1}})"},
  };
  for (const Case& c : cases) {
    auto read = base::from_json_text<ResourceInstruction>(c.text);
    ASSERT_TRUE(read.has_value()) << c.text;
    EXPECT_EQ(base::to_json_string(*read), c.written);
  }
  EXPECT_EQ(base::debug_string(base::from_json_text<ResourceInstruction>(
                                   R"({"SyncRelease":["Core",4]})")
                                   .value()),
            "SyncRelease(Core, 4)");
}

TEST(ResourceInstructionTest, RefusesMalformedInstructions) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"("Commit")", "MissingEnumVariantContent"},
      {R"("Halt")", "UnknownEnumVariant"},
      {R"({"Halt":1})", "UnknownEnumVariant"},
      {"5", "InvalidValue(\"enum variant\")"},
      {R"({"SyncRelease":["Core"]})", "InvalidValue(\"array of length 2\")"},
      {with_op(R"({"Instruction":[OP,1,2]})"), "InvalidValue(\"array of length 4\")"},
      {R"({"SyncAcquire":"Core"})", "InvalidValue(\"array of length 2\")"},
      {R"({"SyncSend":["Everyone",{"Buffer":1}]})",
       "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 0, error: "
       "UnknownEnumVariant }, UnnamedFieldError { index: 1, error: UnknownEnumVariant }] })"},
      {with_op(R"({"LoadSfr":[OP,256]})"),
       "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 1, error: "
       "OutOfBounds }] })"},
      {with_op(R"({"Instruction":[OP,1,null,[1,300]]})"),
       "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 3, error: "
       "OutOfBounds }] })"},
      {with_op(R"({"Instruction":[OP,1.5,-1,{}]})"),
       "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 1, error: "
       "UnsupportedConversion }, UnnamedFieldError { index: 2, error: OutOfBounds }, "
       "UnnamedFieldError { index: 3, error: InvalidValue(\"array\") }] })"},
      {R"({"InlineCode":[[[5]],"x"]})",
       "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 0, error: "
       "InvalidValue(\"an array of length 2\") }] })"},
      {R"({"InlineCode":[[[5,"Sram"],[6,"L2"]],7]})",
       "UnnamedFieldErrors(ErrorList { inner: [UnnamedFieldError { index: 0, error: "
       "UnknownEnumVariant }, UnnamedFieldError { index: 1, error: "
       "InvalidValue(\"string\") }] })"},
      {R"({"Wait":{"target":{"Dma":7}}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"index\", error: "
       "MissingField }] })"},
      {R"({"Wait":{"index":-1,"target":{"Dma":256}}})",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"index\", error: "
       "OutOfBounds }, NamedFieldError { field: \"target\", error: OutOfBounds }] })"},
      {R"({"Wait":[]})", "InvalidValue(\"object\")"},
      {R"({"Commit":-3})", "OutOfBounds"},
      {R"({"PageTableUpdate":{"a":1}})", "InvalidValue(\"key\")"},
      {R"({"ClusterWait":"Tensor"})", "MissingEnumVariantContent"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_error<ResourceInstruction>(c.text), c.expected) << c.text;
}

TEST(ResourceInstructionTest, SmallUnionsFollowTheUnionRules) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case wait_targets[] = {
      {R"({"MainContext":{"anything":1}})", "<read>"},
      {R"("SubContext")", "<read>"},
      {R"("Dma")", "MissingEnumVariantContent"},
      {R"({"Dma":1.5})", "UnsupportedConversion"},
      {"[]", "InvalidValue(\"enum variant\")"},
  };
  for (const Case& c : wait_targets) EXPECT_EQ(read_error<WaitTarget>(c.text), c.expected) << c.text;
  const Case sync_targets[] = {
      {R"({"Instruction":3,"Tensor":4})", "<read>"},
      {R"("Instruction")", "MissingEnumVariantContent"},
      {R"({"Tensor":"4"})", "InvalidValue(\"unsigned integer\")"},
  };
  for (const Case& c : sync_targets) EXPECT_EQ(read_error<SyncTarget>(c.text), c.expected) << c.text;
  // The tensor is probed first.
  EXPECT_EQ(base::to_json_string(
                base::from_json_text<SyncTarget>(R"({"Instruction":3,"Tensor":4})").value()),
            R"({"Tensor":4})");
  EXPECT_EQ(base::to_json_string(
                base::from_json_text<WaitTarget>(R"({"MainContext":{"anything":1}})").value()),
            R"("MainContext")");
}

}  // namespace
}  // namespace npu::container
