#include <gtest/gtest.h>

#include "base/debug.h"
#include "isa/dma_descriptor.h"
#include "isa/params.h"
#include "isa/sequencer_config.h"
#include "isa/slice_address.h"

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

}  // namespace
}  // namespace npu::isa
