#include "bridge/model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

#include "base/panic.h"
#include "base/utf8.h"
#include "bridge/child_process.h"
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

// How much of a model file one read step takes before the interrupt check is asked again.
constexpr std::size_t kModelReadStep = std::size_t{16} << 20;

// Our own refusals of a model file, each with the errno of its meaning (which decides the
// exception a Python caller sees) and a text that says more than the system's would.
class ModelFileCategory : public std::error_category {
 public:
  const char* name() const noexcept override { return "model file"; }
  std::string message(int value) const override {
    switch (value) {
      case EINVAL:
        return std::string(messages::kNotARegularFile);
      case EIO:
        return std::string(messages::kShrankWhileRead);
      default:
        return std::generic_category().message(value);
    }
  }
  std::error_condition default_error_condition(int value) const noexcept override {
    return std::generic_category().default_error_condition(value);
  }
};

IoError model_file_error(int error_number) {
  static const ModelFileCategory category;
  return IoError{std::error_code(error_number, category), std::nullopt};
}

struct ModelFileContent {
  std::vector<std::uint8_t> bytes;
  FileMetadata metadata;
};

// The content of the regular file at `path`, of the size fstat gives when it is opened.
base::Result<ModelFileContent, ModelReadError> read_regular_model_file(
    const std::filesystem::path& path, const InterruptCheck& interrupt) {
  auto failed = [](IoError error) { return ModelReadError{std::move(error)}; };
  const OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.is_open()) return failed(IoError::from_errno(errno));
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(IoError::from_errno(errno));
  if (S_ISDIR(status.st_mode)) return failed(IoError::from_errno(EISDIR));
  if (!S_ISREG(status.st_mode)) return failed(model_file_error(EINVAL));
  const auto size = static_cast<std::uint64_t>(status.st_size);
  std::vector<std::uint8_t> content;
  try {
    content.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return failed(IoError::from_errno(ENOMEM));
  } catch (const std::length_error&) {
    return failed(IoError::from_errno(ENOMEM));
  }
  std::size_t filled = 0;
  while (filled < content.size()) {
    if (interrupt) {
      base::Status answer = interrupt();
      if (answer.is_error()) return ModelReadError{std::move(answer).error()};
    }
    const std::size_t step = std::min(kModelReadStep, content.size() - filled);
    const ssize_t got = ::read(fd.get(), content.data() + filled, step);
    if (got < 0) {
      if (errno == EINTR) continue;
      return failed(IoError::from_errno(errno));
    }
    if (got == 0) return failed(model_file_error(EIO));
    filled += static_cast<std::size_t>(got);
  }
  return ModelFileContent{std::move(content), FileMetadata{size}};
}

}  // namespace

base::Result<Model, ModelReadError> Model::read_file(const ModelInput& input,
                                                     const InterruptCheck& interrupt) {
  if (const auto* given = std::get_if<ModelInput::Bytes>(&input.value)) {
    NPU_ASSERT(given->bytes != nullptr);
    return Model{ModelSource{ModelSource::Memory{given->bytes->size()}}, given->bytes,
                 std::nullopt};
  }
  const auto& path = std::get<ModelInput::Path>(input.value).path;
  auto content = read_regular_model_file(path, interrupt);
  if (!content) return std::move(content).error();
  return from_path(std::make_shared<const std::vector<std::uint8_t>>(std::move(content->bytes)),
                   content->metadata, path);
}

Model Model::from_path(SharedBytes bytes, const FileMetadata& metadata,
                       std::filesystem::path path) {
  auto format = model_format_of_path(path);
  return Model{ModelSource{ModelSource::File{std::move(path), metadata.size}}, std::move(bytes),
               format};
}

}  // namespace npu::bridge
