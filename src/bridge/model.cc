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

// How much of a model file one read step takes before the interrupt check is asked again. A
// step is read into a buffer of its own and appended, so the content's memory is never filled
// before the file's bytes arrive in it.
constexpr std::size_t kModelReadStep = std::size_t{1} << 20;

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

// Whether `path` names something other than a regular file or a directory (opening a socket
// fails with ENXIO, as a device without its driver does).
bool model_path_is_special(const std::filesystem::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) &&
         !S_ISDIR(status.st_mode);
}

// Reads what is left of the file in steps into `content`, which holds its capacity already.
base::Result<void, ModelReadError> read_model_steps(int fd, std::vector<std::uint8_t>& content,
                                                    std::size_t size,
                                                    const InterruptCheck& interrupt) {
  std::vector<std::uint8_t> step(std::min(kModelReadStep, size));
  while (content.size() < size) {
    if (interrupt) {
      base::Status answer = interrupt();
      if (answer.is_error()) return ModelReadError{std::move(answer).error()};
    }
    const ssize_t got = ::read(fd, step.data(), std::min(step.size(), size - content.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return ModelReadError{IoError::from_errno(errno)};
    }
    if (got == 0) return ModelReadError{model_file_error(EIO)};
    content.insert(content.end(), step.data(), step.data() + got);
  }
  return {};
}

// A file whose metadata gives no size but whose reads give bytes (a /proc file) is made as it is
// read, like the output of a device: one byte more, or a read that would wait, says so.
bool model_file_has_more(int fd) {
  std::uint8_t probe = 0;
  while (true) {
    const ssize_t got = ::read(fd, &probe, 1);
    if (got < 0 && errno == EINTR) continue;
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }
}

// The content of the regular file at `path`, of the size fstat gives when it is opened.
base::Result<ModelFileContent, ModelReadError> read_regular_model_file(
    const std::filesystem::path& path, const InterruptCheck& interrupt) {
  auto failed = [](IoError error) { return ModelReadError{std::move(error)}; };
  const OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.is_open()) {
    const int error_number = errno;
    if (error_number == ENXIO && model_path_is_special(path)) return failed(model_file_error(EINVAL));
    return failed(IoError::from_errno(error_number));
  }
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) return failed(IoError::from_errno(errno));
  if (S_ISDIR(status.st_mode)) return failed(IoError::from_errno(EISDIR));
  if (!S_ISREG(status.st_mode)) return failed(model_file_error(EINVAL));
  const auto size = static_cast<std::uint64_t>(status.st_size);
  std::vector<std::uint8_t> content;
  try {
    content.reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return failed(IoError::from_errno(ENOMEM));
  } catch (const std::length_error&) {
    return failed(IoError::from_errno(ENOMEM));
  }
  auto read = read_model_steps(fd.get(), content, static_cast<std::size_t>(size), interrupt);
  if (read.is_error()) return std::move(read).error();
  if (size == 0 && model_file_has_more(fd.get())) return failed(model_file_error(EINVAL));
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
