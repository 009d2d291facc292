#include "bridge/model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/panic.h"
#include "base/utf8.h"
#include "bridge/messages.h"

namespace npu::bridge {

ModelFormat model_format_from_name(std::string_view name) {
  if (name == "onnx") return ModelFormat::Onnx;
  if (name == "dfg") return ModelFormat::Dfg;
  if (name == "lir") return ModelFormat::Lir;
  if (name == "edf") return ModelFormat::Edf;
  base::panic(std::string(messages::kUnreachable));
}

std::optional<ModelFormat> model_format_of_path(const std::filesystem::path& path) {
  const std::string name = path.filename().native();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  const std::string_view extension = std::string_view(name).substr(dot + 1);
  if (!base::is_valid_utf8(extension)) return std::nullopt;
  if (extension == "dfg") return ModelFormat::Dfg;
  if (extension == "lir") return ModelFormat::Lir;
  if (extension == "onnx") return ModelFormat::Onnx;
  return std::nullopt;
}

Model Model::from_bytes(std::vector<std::uint8_t> bytes, ModelFormat format) {
  const std::uint64_t size = bytes.size();
  return Model{ModelSource{ModelSource::Memory{size}},
               std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)), format};
}

namespace {

// The whole content of the file at `path`, read until its end (its size is not trusted: the
// file may change while it is read).
base::Result<std::vector<std::uint8_t>, IoError> read_whole_model_file(
    const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return IoError::from_errno(errno);
  std::vector<std::uint8_t> content;
  constexpr std::size_t kChunk = 1 << 16;
  while (true) {
    const std::size_t used = content.size();
    content.resize(used + kChunk);
    const ssize_t got = ::read(fd, content.data() + used, kChunk);
    if (got < 0) {
      if (errno == EINTR) {
        content.resize(used);
        continue;
      }
      const int error_number = errno;
      ::close(fd);
      return IoError::from_errno(error_number);
    }
    content.resize(used + static_cast<std::size_t>(got));
    if (got == 0) break;
  }
  ::close(fd);
  content.shrink_to_fit();
  return content;
}

}  // namespace

base::Result<Model, IoError> Model::read_file(const ModelInput& input) {
  if (const auto* given = std::get_if<ModelInput::Bytes>(&input.value)) {
    NPU_ASSERT(given->bytes != nullptr);
    return Model{ModelSource{ModelSource::Memory{given->bytes->size()}}, given->bytes,
                 std::nullopt};
  }
  const auto& path = std::get<ModelInput::Path>(input.value).path;
  auto content = read_whole_model_file(path);
  if (!content) return content.error();
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return IoError::from_errno(errno);
  return from_path(std::make_shared<const std::vector<std::uint8_t>>(std::move(*content)),
                   FileMetadata{static_cast<std::uint64_t>(status.st_size)}, path);
}

Model Model::from_path(SharedBytes bytes, const FileMetadata& metadata,
                       std::filesystem::path path) {
  auto format = model_format_of_path(path);
  return Model{ModelSource{ModelSource::File{std::move(path), metadata.size}}, std::move(bytes),
               format};
}

}  // namespace npu::bridge
