#include "driver/container_file.h"

#include <cerrno>
#include <fstream>
#include <span>

namespace npu::driver {

namespace {

// Writes through the stream and keeps the errno of its first failure, which later calls and the
// error report's allocation could overwrite.
class FileSink final : public container::ByteSink {
 public:
  explicit FileSink(std::ofstream& out) : out_(&out) {}

  base::Status write(std::span<const std::uint8_t> bytes) override {
    out_->write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (*out_) return {};
    error_ = errno;
    return base::make_error("write failed");
  }

  int error() const { return error_; }

 private:
  std::ofstream* out_;
  int error_ = 0;
};

}  // namespace

bool write_container_file(const std::filesystem::path& file,
                          const container::PreparedContainer& container) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  FileSink sink(out);
  const bool written = container.write(sink).has_value();
  out.close();  // closed here, so nothing later resets errno
  if (!written) errno = sink.error();
  return written && static_cast<bool>(out);
}

}  // namespace npu::driver
