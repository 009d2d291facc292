#pragma once
// A model handed to the external compiler: its bytes (immutable and shared, so copies of a Model
// share them), where they came from, and its format when one is recognised. compile_from_path
// reads model files through Model::read_file; the compile driver wraps an in-memory DFG or LIR
// with Model::from_bytes. A model file is read only when it is a regular file with a size, into
// one buffer of the size its metadata gives.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "base/error.h"
#include "base/result.h"
#include "bridge/interrupt.h"
#include "bridge/io_error.h"

namespace npu::bridge {

enum class ModelFormat : std::uint8_t { Onnx, Dfg, Lir, Edf };
// The debug names (a refused format prints as "Some(Lir)" or "None").
constexpr auto enum_names(ModelFormat) { return std::array{"Onnx", "Dfg", "Lir", "Edf"}; }

// "onnx", "dfg", "lir" or "edf". Callers pass names they have checked: any other stops with
// "internal error: entered unreachable code".
ModelFormat model_format_from_name(std::string_view name);
// The format told by the extension of the path's last component: exactly "dfg", "lir" or
// "onnx". "edf", other spellings and names without an extension (".dfg" has none) give none.
std::optional<ModelFormat> model_format_of_path(const std::filesystem::path& path);

using SharedBytes = std::shared_ptr<const std::vector<std::uint8_t>>;

struct ModelSource {
  struct File {
    std::filesystem::path path;  // as passed in
    std::uint64_t size = 0;      // the file's length from its metadata
    bool operator==(const File&) const = default;
  };
  struct Memory {
    std::uint64_t size = 0;
    bool operator==(const Memory&) const = default;
  };
  std::variant<File, Memory> value;
  bool operator==(const ModelSource&) const = default;
};

// What Model::read_file reads: a file path, or bytes already shared.
struct ModelInput {
  struct Path {
    std::filesystem::path path;
  };
  struct Bytes {
    SharedBytes bytes;
  };
  std::variant<Path, Bytes> value;
};

struct FileMetadata {
  std::uint64_t size = 0;
};

// Why a model file was not read: the system's error (or one of our own texts, with the errno of
// its meaning: a file that is not a regular one, a file that shrank while it was read, a size
// that cannot be allocated), or the error of the caller's interrupt check, which ended the read.
struct ModelReadError {
  std::variant<IoError, base::ErrorReport> value;

  const IoError* io() const { return std::get_if<IoError>(&value); }
};

struct Model {
  ModelSource source;
  SharedBytes bytes;
  std::optional<ModelFormat> format;

  // The bytes shared as they are, Memory source of their length.
  static Model from_bytes(std::vector<std::uint8_t> bytes, ModelFormat format);
  // Bytes: shared, not copied, with no format. Path: a regular file only (a FIFO, a device, a
  // socket or a file of size 0 that reads bytes all the same, a /proc file, could feed bytes
  // without end), opened without waiting for a FIFO's writer, sized once from its metadata and
  // read in steps into one buffer of that size, none of it touched before its bytes arrive,
  // `interrupt` asked before each step. The first error is returned and nothing of the attempt
  // remains.
  static base::Result<Model, ModelReadError> read_file(const ModelInput& input,
                                                       const InterruptCheck& interrupt = {});
  // The model of a file already read: File source, format from the extension.
  static Model from_path(SharedBytes bytes, const FileMetadata& metadata,
                         std::filesystem::path path);
};

}  // namespace npu::bridge
