// The stored and debug forms of the tensor unit and its grouping records: required keys holding
// null, the context-id default, the register-file write-back union, round trips.
#include <gtest/gtest.h>

#include <string>

#include "base/debug.h"
#include "base/json_writer.h"
#include "tests/support/json_tree.h"
#include "tests/support/read_error.h"
#include "tests/tu/unit/unit_fixtures.h"

namespace npu::tu {
namespace {

using namespace unit_fixtures;
using ::npu::testing::JsonTree;

// Checks how a tensor unit is written to JSON, read back and printed for debugging. The tests
// write a fixture unit, parse the text into an editable tree, erase or replace keys there, and
// pass the tree to the reader through this helper, which hands back a Result so that a failed read
// can be compared by its exact error text. Every test first installs a configuration override,
// which stays in force while units are built, written and read.
base::Result<TensorUnit, base::FromValueError> unit_read(const JsonTree& tree) {
  return base::from_value<TensorUnit>(::npu::testing::document_of(tree));
}

// Keys of the blocks a unit may lack. One test expects null for each in the minimal unit and
// another expects an error when the key is gone, so a new optional block belongs here as well as
// in the full key list below.
constexpr const char* kOptionalBlocks[] = {
    "load_tensor_register_file", "operation_unit",  "global_adder_tree",
    "vector_register_file_unit", "vector_engine",   "local_vector_reduce_tree",
    "cast_compaction",           "transpose_engine"};

TEST(UnitForms, MinimalUnitWritesEveryMemberInOrder) {
  config::ScopedConfigOverride config(unit_config());
  const JsonTree tree = JsonTree::parse(base::to_json_string(minimal_unit()));
  std::vector<std::string> keys;
  // Keys are gathered in the tree's own order, so a moved key fails the comparison as a missing or
  // extra one does.
  for (const auto& [key, value] : tree.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{
                      "fetch_sequencer", "fetch_network", "load_tensor_register_file",
                      "operation_unit", "global_adder_tree", "vector_register_file_unit",
                      "vector_engine", "local_vector_reduce_tree", "cast_compaction",
                      "transpose_engine", "commit_unit", "output_shape", "gat_after_ve", "context",
                      "context_id", "write_to_tensor_register_file"}));
  for (const char* block : kOptionalBlocks) EXPECT_TRUE(tree[block].is_null()) << block;
  // An absent write-back is a union variant, so it is written as its tag and not as null.
  EXPECT_EQ(tree["write_to_tensor_register_file"], "None");
}

TEST(UnitForms, ReaderRules) {
  config::ScopedConfigOverride config(unit_config());
  const JsonTree stored = JsonTree::parse(base::to_json_string(minimal_unit()));
  for (const char* block : kOptionalBlocks) {
    // A fresh copy in each round keeps the fault to one key. The erased value was null, which
    // reads as an absent block, whereas a missing key is an error that names the field.
    JsonTree missing = stored;
    missing.erase(block);
    auto read = unit_read(missing);
    ASSERT_TRUE(read.is_error()) << block;
    EXPECT_EQ(base::debug_string(read.error()),
              "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"" +
                  std::string(block) + "\", error: MissingField }] })");
  }
  JsonTree no_id = stored;
  no_id.erase("context_id");
  EXPECT_EQ(unit_read(no_id).value().context_id, ContextId::random());

  // The reader must not stop at the first fault: the number given for a bool and the missing key
  // come back together in one list.
  JsonTree faults = stored;
  faults["gat_after_ve"] = 1;
  faults.erase("write_to_tensor_register_file");
  auto read = unit_read(faults);
  ASSERT_TRUE(read.is_error());
  EXPECT_EQ(base::debug_string(read.error()),
            "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"gat_after_ve\", "
            "error: InvalidValue(\"bool\") }, NamedFieldError { field: "
            "\"write_to_tensor_register_file\", error: MissingField }] })");
  EXPECT_EQ(::npu::testing::read_error<TensorUnit>("[]"), "InvalidValue(\"object\")");
}

TEST(UnitForms, WriteBackUnion) {
  config::ScopedConfigOverride config(unit_config());
  using ::npu::testing::read_error;
  const std::string write = base::to_json_string(fu_fixtures::fu_write());
  struct Case {
    std::string text, error;
  };
  // A tag may stand alone as a string or be the key of an object. "None" reads either way, and the
  // 1 given as its content is ignored. "Some" needs content, so the bare string fails, and that
  // content must be an object with both fields.
  const Case cases[] = {
      {R"("None")", "<read>"},
      {R"({"None": 1})", "<read>"},
      {R"({"Some": {"write_to_register_file": )" + write + R"(, "mac_rows": 2}})", "<read>"},
      {R"("Some")", "MissingEnumVariantContent"},
      {R"("Other")", "UnknownEnumVariant"},
      {R"({"Some": []})", "InvalidValue(\"object\")"},
      {"null", "InvalidValue(\"enum variant\")"},
      {R"({"Some": {"write_to_register_file": )" + write + "}}",
       "NamedFieldErrors(ErrorList { inner: [NamedFieldError { field: \"mac_rows\", error: "
       "MissingField }] })"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_error<OptionalWriteToTensorRegisterFile>(c.text), c.error) << c.text;
  }
  // Both fields print directly inside Some, without the name of an inner record; the 4 is the row
  // count set by full_unit.
  const std::string printed = base::debug_string(full_unit().write_to_tensor_register_file);
  EXPECT_TRUE(printed.starts_with("Some { write_to_register_file: WriteToRegisterFile {"))
      << printed;
  EXPECT_TRUE(printed.ends_with(", mac_rows: 4 }")) << printed;
}

TEST(UnitForms, EveryRecordRoundTripsAndPrints) {
  config::ScopedConfigOverride config(unit_config());
  // full_unit has no reduce tree, so a third unit carries that block through the round trip.
  TensorUnit reduce = minimal_unit();
  reduce.local_vector_reduce_tree = unit_reduce_tree(unit_stream());
  for (const TensorUnit& unit : {minimal_unit(), full_unit(), reduce}) {
    const std::string text = base::to_json_string(unit);
    auto back = unit_read(JsonTree::parse(text));
    ASSERT_TRUE(back.has_value()) << base::debug_string(back.error());
    EXPECT_EQ(*back, unit);
  }
  const TensorUnit full = full_unit();
  const std::string printed = base::debug_string(full);
  EXPECT_TRUE(printed.starts_with("TensorUnit { fetch_sequencer: FetchSequencer {")) << printed;
  // Each piece is searched for on its own, so this does not check their order.
  for (const char* piece :
       {", load_tensor_register_file: Some(LoadTensorRegisterFile {",
        ", operation_unit: Some(OperationUnit { feed_buffer: FeedBuffer {",
        ", global_adder_tree: Some(GlobalAdderTree {",
        ", vector_register_file_unit: Some(VectorRegisterFileUnit { load_vector_register_file: "
        "LoadVectorRegisterFile { load_register_file: LoadRegisterFile {",
        ", vector_engine: Some(VectorEngine {", ", local_vector_reduce_tree: None, ",
        "cast_compaction: Some(CastCompaction {", ", transpose_engine: Some(TransposeEngine {",
        ", gat_after_ve: true, context: Sub, context_id: Id { inner: 7 }, "
        "write_to_tensor_register_file: Some { write_to_register_file: "}) {
    EXPECT_NE(printed.find(piece), std::string::npos) << piece;
  }
  // The shape check needs the compute configuration, so it comes after everything that relies on
  // the first override.
  config::ScopedConfigOverride compute(compute_fixtures::compute_config());
  EXPECT_EQ(full.operation_unit->output_shape().value(),
            full.operation_unit->dot_product_engine.output_shape().value());
}

}  // namespace
}  // namespace npu::tu
