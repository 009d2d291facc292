/*
 * Compares the text and JSON forms of DmaCommand, SparseAxisInfo and PeIndex with literal strings,
 * and reads the JSON of the first two back into equal values. The printed command breaks each base
 * address into PE, slice and offset, so that test runs under a scoped SRAM layout, while the JSON
 * tests set no configuration. The reader tests go through read_error, which turns a read into one
 * comparable string: the debug form of the error, or <read> on success. That string hides the
 * value read, so checks on a value parse the text themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/support/read_error.h"
#include "tests/tu/dma/dma_fixtures.h"
#include "tu/dma/dma_command.h"
#include "tu/dma/request.h"

namespace npu::tu {
namespace {

using dma_fixtures::dma_test_config;
using dma_fixtures::kPeBytes;
using dma_fixtures::rows_bundle;
using ir_common::MemoryKind;

// Whatever follows the last newline is not returned, so an unterminated text loses its final
// piece; the EXPECT reports that without stopping the caller. An empty text gives no lines and
// passes.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(start, text.size()) << "the text ends in a newline";
  return lines;
}

TEST(DmaCommandForms, PrintedForm) {
  // The layout has to be in force while printing, as it decides how an address splits into pe,
  // dmn, slice and inslice.
  config::ScopedConfigOverride scope(dma_test_config(1));
  // The destination lies in PE 1, slice 1 (the second slice of the first data-memory network).
  const std::int64_t destination = kPeBytes + (1 << 20) + 16;
  const DmaCommand two{{rows_bundle(64, destination, 4, 64, 128), rows_bundle(0, 8, 2, 8, 8)},
                       MemoryKind::Dram,
                       MemoryKind::Sram};
  const std::string text = ir_common::to_string(two);
  const std::vector<std::string> lines = lines_of(text);
  // One type line and five lines per bundle (source base, source axes, destination base,
  // destination axes, dashes) make 1 + 2 * 5 = 11. The ASSERT keeps the indexing below within the
  // vector.
  ASSERT_EQ(lines.size(), 11u) << text;
  EXPECT_EQ(lines[0], "Type: dram to sram");
  EXPECT_EQ(lines[1],
            "<src base> AddressInfo=remote=false cluster=0 pe=0 dmn=0 slice=0 inslice=64");
  // The base address, then tag=size:stride for each axis, outer axis first. The strides are those
  // of the source side; the destination line shows 128 for the same H.
  EXPECT_EQ(lines[2], "64:[H=4:64, W=1:8]");
  // Of the destination, 2^29 bytes select PE 1, the next 2^20 select slice 1, and 16 remain as
  // inslice. Two slices share a network, so dmn is still 0.
  EXPECT_EQ(lines[3],
            "<dst base> AddressInfo=remote=false cluster=0 pe=1 dmn=0 slice=1 inslice=16");
  EXPECT_EQ(lines[4], std::to_string(destination) + ":[H=4:128, W=1:8]");
  EXPECT_EQ(lines[5], std::string(40, '-'));
  // Index 9 is 1 + 5 + 3: past the type line and the first bundle, the fourth line of the second
  // one.
  EXPECT_EQ(lines[9], "8:[H=2:8, W=1:8]");
  EXPECT_EQ(lines[10], std::string(40, '-'));
  // fmt and the debug form print the same text.
  EXPECT_EQ(fmt::format("{}", two), text);
  EXPECT_EQ(base::debug_string(two), text);

  // Without bundles the type line, with its newline, is the whole text.
  const DmaCommand none{{}, MemoryKind::Spm, MemoryKind::VAcc};
  EXPECT_EQ(ir_common::to_string(none), "Type: spm to vacc\n");
}

TEST(DmaCommandForms, JsonRoundTrip) {
  // The negative base and stride show that these numbers are signed in JSON and that neither
  // writing nor reading checks them as addresses. In each pair the source comes first, the
  // destination second.
  const DmaCommand command{{rows_bundle(-64, 8, 4, -8, 16)}, MemoryKind::Sram, MemoryKind::Dram};
  const std::string text = base::to_json_string(command);
  EXPECT_EQ(text,
            "{\"bundles\":[{\"bases\":[-64,8],\"axes\":[{\"tag\":{\"Label\":{\"inner\":{\"inner\":\"H\"}}},"
            "\"size\":4,\"strides\":[-8,16]},{\"tag\":{\"Label\":{\"inner\":{\"inner\":\"W\"}}},\"size\":1,"
            "\"strides\":[8,8]}]}],\"input_type\":\"Sram\",\"output_type\":\"Dram\"}");
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  auto read = DmaCommand::from_value(*value);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, command);
}

TEST(DmaCommandForms, JsonReaderCollectsFailures) {
  struct ReadCase {
    const char* text;
    const char* expected;
  };
  // A root that is no object yields a single error, whereas field failures are gathered: a wrong
  // type, an unknown variant and an absent key come back together.
  for (const ReadCase& c : std::vector<ReadCase>{
           {R"({"bundles":[],"input_type":"Dram","output_type":"Vrf"})", "<read>"},
           {R"([])", "InvalidValue(\"object\")"},
           {R"({"bundles":{},"input_type":"Disk"})",
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"bundles\", error: "
            "InvalidValue(\"array\") }, NamedFieldError { field: \"input_type\", error: "
            "UnknownEnumVariant }, NamedFieldError { field: \"output_type\", error: MissingField "
            "}] })"},
       }) {
    EXPECT_EQ(::npu::testing::read_error<DmaCommand>(c.text), c.expected) << c.text;
  }
}

TEST(SparseAxisInfoForms, JsonAndDebugForms) {
  // batch_tag is optional. When present, JSON writes the tag bare, while the debug form wraps it
  // in Some.
  const SparseAxisInfo info{ir_common::TagSize{dma_fixtures::dma_tag("N"), 3},
                            ir_common::AxisTag::dummy(), 1, 2, -7};
  const std::string text = base::to_json_string(info);
  EXPECT_EQ(text,
            "{\"axis\":{\"tag\":{\"Label\":{\"inner\":{\"inner\":\"N\"}}},\"size\":3},\"batch_tag\":\"Dummy\","
            "\"source_descriptor_index\":1,\"destination_descriptor_index\":2,\"dummy_index\":-7}");
  auto value = base::parse_json_text(text);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(*SparseAxisInfo::from_value(*value), info);
  EXPECT_EQ(base::debug_string(info),
            "SparseAxisInfo { axis: N=3, batch_tag: Some(Dummy), source_descriptor_index: 1, "
            "destination_descriptor_index: 2, dummy_index: -7 }");
  EXPECT_EQ(base::debug_string(PeIndex{5}), "PeIndex(5)");
  EXPECT_EQ(base::to_json_string(PeIndex{5}), "5");
}

TEST(SparseAxisInfoForms, JsonReader) {
  const std::string axis = R"("axis":{"tag":"Dummy","size":3})";
  const std::string rest = R"("source_descriptor_index":1,"destination_descriptor_index":2)";
  // An empty batch_tag leaves the key out, while the text null writes it as null; the reader
  // refuses the first and accepts the second. Both arguments are pasted in as raw JSON, so a
  // string value has to bring its own quotes.
  auto info_text = [&](const std::string& batch_tag, const std::string& dummy_index) {
    std::string text = "{" + axis;
    if (!batch_tag.empty()) text += ",\"batch_tag\":" + batch_tag;
    return text + "," + rest + ",\"dummy_index\":" + dummy_index + "}";
  };
  auto field_error = [](const char* field, const char* error) {
    return std::string("NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"") +
           field + "\", error: " + error + " }] })";
  };
  struct ReadCase {
    std::string text;
    std::string expected;
  };
  // dummy_index has the signed 32-bit range: 2147483647 and -2147483648 still fit, and one step
  // past either is OutOfBounds. The descriptor indexes are unsigned, so -1 is out of bounds for
  // them.
  for (const ReadCase& c : std::vector<ReadCase>{
           {info_text("null", "0"), "<read>"},
           {info_text("", "0"), field_error("batch_tag", "MissingField")},
           {info_text("null", "2147483647"), "<read>"},
           {info_text("null", "-2147483648"), "<read>"},
           {info_text("null", "2147483648"), field_error("dummy_index", "OutOfBounds")},
           {info_text("null", "-2147483649"), field_error("dummy_index", "OutOfBounds")},
           {info_text("null", "1.5"), field_error("dummy_index", "UnsupportedConversion")},
           {info_text("null", "\"1\""), field_error("dummy_index", "InvalidValue(\"integer\")")},
           {"{" + axis + R"(,"batch_tag":null,"source_descriptor_index":-1,)" +
                R"("destination_descriptor_index":"2","dummy_index":0})",
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: "
            "\"source_descriptor_index\", error: OutOfBounds }, NamedFieldError { field: "
            "\"destination_descriptor_index\", error: InvalidValue(\"unsigned integer\") }] })"},
           {"7", "InvalidValue(\"object\")"},
       }) {
    EXPECT_EQ(::npu::testing::read_error<SparseAxisInfo>(c.text), c.expected) << c.text;
  }
  // read_error reports success without the value, so the text is parsed again to see that null
  // became an absent tag.
  auto value = base::parse_json_text(info_text("null", "0"));
  EXPECT_EQ(SparseAxisInfo::from_value(*value)->batch_tag, std::nullopt);
}

}  // namespace
}  // namespace npu::tu
