// IR kinds, model formats and files, and the IR a compile hands back.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/debug.h"
#include "bridge/ir_kind.h"
#include "bridge/model.h"
#include "bridge/runtime_ir.h"
#include "tests/support/panic_text.h"

namespace npu::bridge {
namespace {

TEST(IrKindTest, ParsesExactlyThePrintedNames) {
  // The table is checked in both directions, so parsing and printing cannot drift apart.
  const std::pair<const char*, IrKind> accepted[] = {
      {"dfg", IrKind::Dfg}, {"ldfg", IrKind::Ldfg}, {"cdfg", IrKind::Cdfg},
      {"gir", IrKind::Gir}, {"lir", IrKind::Lir},   {"edf", IrKind::Edf}};
  for (const auto& [text, kind] : accepted) {
    auto parsed = ir_kind_from_str(text);
    ASSERT_TRUE(parsed) << text;
    EXPECT_EQ(*parsed, kind) << text;
    EXPECT_EQ(ir_kind_name(kind), text);
  }
  // Names are matched whole and by case: an upper-case name, a trailing space and the mere
  // beginning of a name are refused alike.
  for (const char* refused : {"DFG", "lir ", "rlir", "", "ed"}) {
    auto parsed = ir_kind_from_str(refused);
    ASSERT_FALSE(parsed) << refused;
    EXPECT_EQ(parsed.error().message(), "Matching variant not found") << refused;
  }
  // The cast pins the numeric value of Gir to 3, and formatting must give the same text as
  // ir_kind_name.
  EXPECT_EQ(fmt::format("{}", static_cast<IrKind>(3)), "gir");
}

TEST(ModelFormatTest, FormatOfAFileComesFromItsLastExtension) {
  // Only the last path component counts, and a name that merely starts with a dot has no
  // extension, so .dfg gives nothing. In the last row, d and f are written as escapes because bare
  // letters would be read as more hex digits of \xff.
  const std::pair<const char*, std::optional<ModelFormat>> cases[] = {
      {"model.lir", ModelFormat::Lir},
      {"model.tar.dfg", ModelFormat::Dfg},
      {"dir.lir/model.onnx", ModelFormat::Onnx},
      {"model.edf", std::nullopt},
      {"model.LIR", std::nullopt},
      {".dfg", std::nullopt},
      {"dir/.lir", std::nullopt},
      {"model", std::nullopt},
      {"dir.dfg/model", std::nullopt},
      {"model.", std::nullopt},
      {"model.\xff\x64\x66g", std::nullopt},
  };
  for (const auto& [path, format] : cases) {
    EXPECT_EQ(model_format_of_path(path), format) << path;
  }
}

TEST(ModelFormatTest, NamesCoverEdfAndOthersStop) {
  // Edf can be reached by name although a path ending in .edf yields no format.
  EXPECT_EQ(model_format_from_name("edf"), ModelFormat::Edf);
  EXPECT_EQ(model_format_from_name("onnx"), ModelFormat::Onnx);
  // An unknown name panics instead of returning an error, and case is not folded, so callers must
  // pass a known name.
  EXPECT_EQ(::npu::testing::panic_text_of([] { (void)model_format_from_name("EDF"); }),
            "internal error: entered unreachable code");
  // The driver's refusal shows the format in its debug form.
  EXPECT_EQ(base::debug_string(std::optional<ModelFormat>(ModelFormat::Lir)), "Some(Lir)");
  EXPECT_EQ(base::debug_string(std::optional<ModelFormat>()), "None");
}

TEST(ModelTest, BytesAreSharedNotCopied) {
  const Model empty = Model::from_bytes({}, ModelFormat::Dfg);
  EXPECT_EQ(empty.source, ModelSource{ModelSource::Memory{0}});
  EXPECT_EQ(empty.format, ModelFormat::Dfg);
  // Empty input still owns a buffer: bytes is non-null and its vector is empty.
  ASSERT_NE(empty.bytes, nullptr);
  EXPECT_TRUE(empty.bytes->empty());

  const Model model = Model::from_bytes({1, 2, 3}, ModelFormat::Lir);
  const Model copy = model;
  // Pointers are compared, since equal contents would also pass if the copy had duplicated the
  // buffer.
  EXPECT_EQ(copy.bytes.get(), model.bytes.get());
  EXPECT_EQ(model.source, ModelSource{ModelSource::Memory{3}});

  auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{7, 8});
  auto read = Model::read_file(ModelInput{ModelInput::Bytes{shared}});
  ASSERT_TRUE(read);
  // The caller's buffer is taken as it is. Bytes carry no file name, so the format stays unset.
  EXPECT_EQ(read->bytes.get(), shared.get());
  EXPECT_EQ(read->source, ModelSource{ModelSource::Memory{2}});
  EXPECT_EQ(read->format, std::nullopt);
}

TEST(ModelTest, ReadsAWholeFileWithItsLengthAndFormat) {
  // The process id keeps test processes running at the same time from using one file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / fmt::format("bridge_model_{}.dfg", ::getpid());
  std::vector<std::uint8_t> content(200000);
  // The pattern repeats only after 256 bytes, as 7 is odd; i = 37 gives 259, stored as 3. A
  // smaller shift in the data would therefore show.
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7);
  {
    // The enclosing block closes the stream, so all bytes are flushed before the file is read.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()),
              static_cast<std::streamsize>(content.size()));
  }
  auto read = Model::read_file(ModelInput{ModelInput::Path{path}});
  // The file is removed before the assertions, so a failing ASSERT does not leave it behind.
  std::filesystem::remove(path);
  ASSERT_TRUE(read) << read.error().io()->to_string();
  EXPECT_EQ(*read->bytes, content);
  const ModelSource file{ModelSource::File{path, content.size()}};
  EXPECT_EQ(read->source, file);
  EXPECT_EQ(read->format, ModelFormat::Dfg);
}

TEST(ModelTest, ReadFailuresAreTheSystemsIoErrors) {
  auto missing = Model::read_file(ModelInput{ModelInput::Path{"/nonexistent/dir/model.lir"}});
  ASSERT_FALSE(missing);
  // io() is null when the error is of another kind, so it is checked before use.
  ASSERT_NE(missing.error().io(), nullptr);
  EXPECT_TRUE(missing.error().io()->is_not_found());

  // A directory is not a regular file either, but it must report its own error and not the
  // invalid_argument used for a FIFO or a device.
  auto directory =
      Model::read_file(ModelInput{ModelInput::Path{std::filesystem::temp_directory_path()}});
  ASSERT_FALSE(directory);
  ASSERT_NE(directory.error().io(), nullptr);
  EXPECT_EQ(directory.error().io()->code, std::errc::is_a_directory);
}

// Only a regular file with a size is read: a FIFO (here without a writer, whose open would wait
// for one), a device or a /proc file (regular, of size 0, made as it is read) could feed bytes
// without end. The refusal keeps EINVAL's meaning with a text of ours; an empty file is read.
TEST(ModelTest, OnlyARegularFileIsRead) {
  const std::filesystem::path fifo =
      std::filesystem::temp_directory_path() / fmt::format("bridge_model_{}.dfg", ::getpid());
  // mkfifo fails if the path exists, and the whole-file test uses the same name, so that test must
  // have removed its file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::filesystem::path& path :
       {fifo, std::filesystem::path("/dev/zero"), std::filesystem::path("/proc/self/status")}) {
    auto read = Model::read_file(ModelInput{ModelInput::Path{path}});
    ASSERT_FALSE(read) << path;
    ASSERT_NE(read.error().io(), nullptr) << path;
    EXPECT_EQ(read.error().io()->code, std::errc::invalid_argument) << path;
    // The code equals std::errc::invalid_argument while its message differs from the system's, so
    // both are checked.
    EXPECT_EQ(read.error().io()->code.message(), "not a regular file") << path;
  }
  std::filesystem::remove(fifo);
  const std::filesystem::path empty_file = fifo.string() + ".empty.dfg";
  { std::ofstream create(empty_file); }
  // Like the /proc file this one is regular with size 0, but it has no content, so it must give an
  // empty buffer and not a refusal.
  auto empty = Model::read_file(ModelInput{ModelInput::Path{empty_file}});
  std::filesystem::remove(empty_file);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->bytes->empty());
}

// The caller's check is asked while the file is read; its error ends the read and comes back.
TEST(ModelTest, TheInterruptCheckEndsARead) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / fmt::format("bridge_model_{}.lir", ::getpid());
  { std::ofstream create(path); }
  // Resizing gives a file of 1048576 zero bytes without writing them, large enough that the check
  // must be asked during the read.
  std::filesystem::resize_file(path, 1 << 20);
  int asked = 0;
  const InterruptCheck interrupt = [&]() -> base::Status {
    ++asked;
    return base::make_error("interrupted by the test");
  };
  auto read = Model::read_file(ModelInput{ModelInput::Path{path}}, interrupt);
  std::filesystem::remove(path);
  ASSERT_FALSE(read);
  // The callback's own report comes back in the error variant, not wrapped as an I/O error.
  const auto* report = std::get_if<base::ErrorReport>(&read.error().value);
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->message(), "interrupted by the test");
  // Exactly one call shows that the read stops at the first refusal and does not ask again.
  EXPECT_EQ(asked, 1);
}

TEST(RuntimeIrTest, LevelsARuntimeLoadsPassTheOthersStop) {
  // Levels are not IrKind values: level 3 is lir, while the IrKind with value 3 is gir. A level
  // must go through this function and never be cast.
  const std::pair<std::size_t, const char*> stops[] = {{1, "ldfg"}, {2, "cdfg"}, {4, "rlir"}};
  for (const auto& [level, name] : stops) {
    // The init-capture copies level because structured bindings cannot be captured by name before
    // C++20.
    EXPECT_EQ(::npu::testing::panic_text_of([level = level] { runtime_kind_of_level(level); }),
              fmt::format("internal error: entered unreachable code: {} must be handled "
                          "before here",
                          name));
  }
  EXPECT_EQ(runtime_kind_of_level(0), IrKind::Dfg);
  EXPECT_EQ(runtime_kind_of_level(3), IrKind::Lir);
  EXPECT_EQ(runtime_kind_of_level(5), IrKind::Edf);
}

TEST(RuntimeIrTest, FromIrTakesTheValueOver) {
  ir::Graph graph;
  graph.inputs.push_back(ir_common::TensorIndex{4});
  // The graph is copied into the container here, so the original stays intact for the comparison
  // below.
  RuntimeIr runtime = RuntimeIr::from_ir(container::VelmoraIR{graph});
  EXPECT_EQ(runtime.kind(), IrKind::Dfg);
  ASSERT_NE(runtime.get_if<ir::Graph>(), nullptr);
  EXPECT_EQ(runtime.get_if<ir::Graph>()->inputs, graph.inputs);

  // A clustered graph stops with the same text as level 2, so both ways in refuse cdfg alike.
  EXPECT_EQ(::npu::testing::panic_text_of([] {
              RuntimeIr::from_ir(container::VelmoraIR{container::ClusteredGraph{}});
            }),
            "internal error: entered unreachable code: cdfg must be handled before here");
}

}  // namespace
}  // namespace npu::bridge
