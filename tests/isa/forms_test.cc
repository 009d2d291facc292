#include <gtest/gtest.h>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "isa/dma_descriptor.h"
#include "isa/params.h"
#include "isa/sequencer_config.h"
#include "isa/slice_address.h"
#include "isa/slice_bitmap.h"
#include "tests/support/json_tree.h"

namespace npu::isa {
namespace {

std::string repeated(const std::string& item, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? ", " : "") + item;
  return out;
}

TensorDmaDescriptor sample_descriptor() {
  TensorDmaDescriptor d;
  d.metadata = 1;
  d.indirect_access = 2;
  d.indirect_descriptor_access_count = 3;
  d.source_base = 4;
  d.destination_base = 5;
  d.source_limits = {1, 64, 1, 1, 1, 1, 1, 1};
  d.source_strides = {8, -8, 0, 0, 0, 0, 0, 0};
  d.destination_limits = {1, 64, 1, 1, 1, 1, 1, 1};
  d.destination_strides = {8, 8, 0, 0, 0, 0, 0, 0};
  d.indirect_indices[31] = 7;
  return d;
}

TEST(IsaDebugForms, DescriptorListsEveryFieldInOrder) {
  EXPECT_EQ(base::debug_string(sample_descriptor()),
            "TensorDmaDescriptor { metadata: 1, indirect_access: 2, _reserved: 0, "
            "indirect_descriptor_access_count: 3, source_base: 4, destination_base: 5, "
            "source_limits: [1, 64, 1, 1, 1, 1, 1, 1], source_strides: [8, -8, 0, 0, 0, 0, 0, 0], "
            "destination_limits: [1, 64, 1, 1, 1, 1, 1, 1], "
            "destination_strides: [8, 8, 0, 0, 0, 0, 0, 0], indirect_indices: [" +
                repeated("0", 31) + ", 7] }");
}

TEST(IsaDebugForms, SmallRecords) {
  EXPECT_EQ(base::debug_string(HalfKind::SecondHalf), "SecondHalf");
  EXPECT_EQ(base::debug_string(ContextKind::Sub), "Sub");
  EXPECT_EQ(base::debug_string(InsufficientSequencerEntries{9}),
            "InsufficientSequencerEntries { required: 9 }");
  EXPECT_EQ(base::debug_string(HangByBlockingFlits{3}),
            "HangByBlockingFlits { blocking_flit_counts: 3 }");
  EXPECT_EQ(base::debug_string(SliceAddress{.remote = true, .cluster = 1}),
            "SliceAddress { remote: true, cluster: 1, pe: 0, dmn: 0, slice: 0, inslice: 0 }");
}

const std::string kDescriptorJson =
    R"({"metadata":1,"indirect_access":2,"_reserved":0,"indirect_descriptor_access_count":3,)"
    R"("source_base":4,"destination_base":5,"source_limits":[1,64,1,1,1,1,1,1],)"
    R"("source_strides":[8,-8,0,0,0,0,0,0],"destination_limits":[1,64,1,1,1,1,1,1],)"
    R"("destination_strides":[8,8,0,0,0,0,0,0],"indirect_indices":[)" +
    repeated("0", 31) + ",7]}";

TEST(DescriptorJson, WritesEveryKeyInOrderAndReadsBack) {
  std::string compact = kDescriptorJson;
  std::erase(compact, ' ');
  EXPECT_EQ(base::to_json_string(sample_descriptor()), compact);
  auto read = base::from_json_text<TensorDmaDescriptor>(compact);
  ASSERT_TRUE(read) << read.error().message();
  EXPECT_EQ(*read, sample_descriptor());
}

testing::JsonTree descriptor_json() {
  std::string compact = kDescriptorJson;
  std::erase(compact, ' ');
  return testing::JsonTree::parse(compact);
}

std::string read_failure(const testing::JsonTree& value) {
  auto read = base::from_value<TensorDmaDescriptor>(testing::document_of(value));
  return read ? "" : read.error().debug_string();
}

TEST(DescriptorJson, CollectsEveryBadField) {
  testing::JsonTree value = descriptor_json();
  value.erase("metadata");
  value["indirect_access"] = 70000;
  EXPECT_EQ(read_failure(value),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"metadata\", error: "
            "MissingField }, NamedFieldError { field: \"indirect_access\", error: OutOfBounds }] "
            "})");

  value = descriptor_json();
  value["source_limits"].erase(7);
  value["source_base"] = -1;
  value["destination_base"] = 1.5;
  value["_reserved"] = "0";
  EXPECT_EQ(read_failure(value),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"_reserved\", error: "
            "InvalidValue(\"unsigned integer\") }, NamedFieldError { field: \"source_base\", "
            "error: OutOfBounds }, NamedFieldError { field: \"destination_base\", error: "
            "UnsupportedConversion }, NamedFieldError { field: \"source_limits\", error: "
            "InvalidValue(\"an array of length 8\") }] })");

  value = descriptor_json();
  value["source_strides"][0] = std::int64_t{1} << 31;
  value["destination_limits"][1] = 65536;
  value["indirect_indices"].erase(0);
  EXPECT_EQ(read_failure(value),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"source_strides\", "
            "error: OutOfBounds }, NamedFieldError { field: \"destination_limits\", error: "
            "OutOfBounds }, NamedFieldError { field: \"indirect_indices\", error: "
            "InvalidValue(\"an array of length 32\") }] })");

  EXPECT_EQ(read_failure(testing::JsonTree::array()), "InvalidValue(\"object\")");
}

TEST(DescriptorJson, TakesTheFirstElementsOfLongerArrays) {
  testing::JsonTree value = descriptor_json();
  value["source_limits"].push_back(9);
  value["indirect_indices"].push_back(9);
  auto read = base::from_value<TensorDmaDescriptor>(testing::document_of(value));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, sample_descriptor());
}

TEST(IsaJson, EnumsAndBitmap) {
  EXPECT_EQ(base::to_json_string(HalfKind::Full), "\"Full\"");
  for (const char* text : {R"("Full")", R"({"Full":null})", R"({"Full":3})"}) {
    auto read = base::from_json_text<HalfKind>(text);
    ASSERT_TRUE(read) << text;
    EXPECT_EQ(*read, HalfKind::Full);
  }
  auto unknown = base::from_value<HalfKind>(*base::parse_json_text(R"("full")"));
  EXPECT_EQ(unknown.error().kind(), base::FromValueError::Kind::UnknownEnumVariant);
  auto not_a_name = base::from_value<ContextKind>(*base::parse_json_text("1"));
  EXPECT_EQ(not_a_name.error().debug_string(), "InvalidValue(\"enum variant\")");
  EXPECT_EQ(*base::from_json_text<ContextKind>(R"({"Sub":{}})"), ContextKind::Sub);

  SliceBitmap bitmap;
  bitmap.set(33);
  EXPECT_EQ(base::to_json_string(bitmap), R"({"bitmap":[0,2,0,0,0,0,0,0]})");
  EXPECT_EQ(*base::from_json_text<SliceBitmap>(R"({"bitmap":[0,2,0,0,0,0,0,0,5]})"), bitmap);
  auto short_bitmap = base::from_value<SliceBitmap>(*base::parse_json_text(R"({"bitmap":[0]})"));
  EXPECT_EQ(short_bitmap.error().debug_string(),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"bitmap\", error: "
            "InvalidValue(\"an array of length 8\") }] })");
}

}  // namespace
}  // namespace npu::isa
