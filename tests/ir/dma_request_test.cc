// The gather and scatter DMA kinds' request lists and the DmaCommand kind: debug forms, and the
// JSON form of the request entries with the reader's failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "ir/ops/operator.h"
#include "tests/support/read_error.h"
#include "tu/dma/dma_command.h"
#include "tu/dma/request.h"

namespace npu::ir {
namespace {

using ir_common::AxesBase;
using ir_common::AxisTag;
using ir_common::TagSizeStride;
using ir_common::TensorIndex;

// Builds gather and scatter DMA kinds around one shared pair of request entries, then checks how
// they print and how they pass through JSON. The round-trip test covers well-formed text from the
// writer. The reader test edits such text by string replacement and compares the reader's error in
// debug form. Both replacements rely on the PE indexes 0 and 2 and on the first entry having no
// sparse-axis information, so changing the sample requests means changing the search strings too.
TensorIndex di(std::uint64_t n) { return TensorIndex{n}; }

// Entry 0 walks W=4:1 within H=2:4 without sparsity; entry 1 is sparse.
kind::DmaRequestList two_requests() {
  isa::TensorDmaDescriptor descriptor;
  descriptor.source_base = 4096;
  descriptor.destination_limits[0] = 1;
  const AxesBase walk{{TagSizeStride{AxisTag::labelled("W"), 4, 1},
                       TagSizeStride{AxisTag::labelled("H"), 2, 4}},
                      0};
  // The values 0, 1 and -1 differ so that the debug text shows which field each one landed in.
  const tu::SparseAxisInfo sparse{ir_common::TagSize{AxisTag::labelled("N"), 3}, std::nullopt, 0,
                                  1, -1};
  kind::DmaRequestList requests;
  requests.emplace_back(tu::PeIndex{0}, descriptor, walk, std::nullopt);
  requests.emplace_back(tu::PeIndex{2}, descriptor, AxesBase{{}, -8}, sparse);
  return requests;
}

OperatorKind gather_with_requests() {
  return kind::DmaCommandGather{di(1), di(2), std::nullopt, di(3), di(4), std::nullopt,
                                two_requests(), 0, false, 0.5f, 1.0f};
}

OperatorKind scatter_with_requests() {
  return kind::DmaCommandScatter{di(1), di(2), di(3), di(4), {}, two_requests(), 1, true};
}

TEST(DmaRequests, DebugFormShowsEachStridedPartInItsDisplayForm) {
  const std::string text = base::debug_string(gather_with_requests());
  EXPECT_NE(text.find("dma_request: [(PeIndex(0), TensorDmaDescriptor { metadata: 0,"),
            std::string::npos)
      << text;
  // The strided part prints as its base, a colon and the axes, each as tag=size:stride. The empty
  // walk of the second entry still shows its base, as -8:[].
  EXPECT_NE(text.find(", 0:[W=4:1, H=2:4], None), (PeIndex(2), TensorDmaDescriptor {"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(", -8:[], Some(SparseAxisInfo { axis: N=3, batch_tag: None, "
                      "source_descriptor_index: 0, destination_descriptor_index: 1, "
                      "dummy_index: -1 }))]"),
            std::string::npos)
      << text;
}

TEST(DmaRequests, KindsRoundTrip) {
  for (const OperatorKind& kind : {gather_with_requests(), scatter_with_requests()}) {
    const std::string text = base::to_json_string(kind);
    auto value = base::parse_json_text(text);
    ASSERT_TRUE(value.has_value()) << text;
    auto read = OperatorKind::from_value(*value);
    ASSERT_TRUE(read.has_value()) << text << "\n" << base::debug_string(read.error());
    // Comparing the values shows that nothing was lost in reading, and writing the result again
    // shows that the text form is stable.
    EXPECT_EQ(*read, kind) << text;
    EXPECT_EQ(base::to_json_string(*read), text);
  }
}

TEST(DmaRequests, EntryReader) {
  const std::string text = base::to_json_string(scatter_with_requests());
  // The first entry ends in null (no sparse-axis information), before the second one starts.
  const std::string first_end = ",null],[2,";
  // The search string has to be present before it is edited: std::string::replace throws when
  // given npos as its position.
  ASSERT_NE(text.find(first_end), std::string::npos) << text;
  auto with_first_end = [&](const std::string& replacement) {
    std::string changed = text;
    changed.replace(changed.find(first_end), first_end.size(), replacement);
    return changed;
  };
  // Wraps an entry's error the way the kind's reader reports it, under the field dma_request and
  // without the number of the failing entry.
  auto request_error = [](const std::string& error) {
    return "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"dma_request\", "
           "error: " +
           error + " }] })";
  };
  std::string negative_pe = text;
  const std::string first_start = "\"dma_request\":[[0,";
  ASSERT_NE(negative_pe.find(first_start), std::string::npos) << text;
  negative_pe.replace(negative_pe.find(first_start), first_start.size(), "\"dma_request\":[[-1,");
  struct EntryCase {
    const char* what;
    std::string text;
    std::string expected;
  };
  // The first replacement drops the null, leaving three elements where four are needed, while an
  // extra 7 after the fourth is accepted; "<read>" is the expected text for a successful read. In
  // the last row the batch_tag key is absent, which is an error even though the field is optional
  // in the C++ type: having no tag must be written out.
  for (const EntryCase& c : std::vector<EntryCase>{
           {"three elements", with_first_end("],[2,"),
            request_error("InvalidValue(\"an array of length 4\")")},
           {"a fifth element is ignored", with_first_end(",null,7],[2,"), "<read>"},
           {"a negative PE index", negative_pe, request_error("OutOfBounds")},
           {"a sparse-axis record without batch_tag",
            with_first_end(R"(,{"axis":{"tag":"Dummy","size":1},"source_descriptor_index":0,)"
                           R"("destination_descriptor_index":0,"dummy_index":0}],[2,)"),
            request_error("NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
                          "\"batch_tag\", error: MissingField }] })")},
       }) {
    EXPECT_EQ(::npu::testing::read_error<OperatorKind>(c.text), c.expected) << c.what;
  }
}

}  // namespace
}  // namespace npu::ir
