#pragma once
// A container streamed into a file: the framing and text through the stream's buffer, each
// tensor buffer handed to the file straight from its memory, so no image of the container is
// built in memory.

#include <filesystem>

#include "container/velmora_ir.h"

namespace npu::driver {

// Replaces the file's content; false, with errno set, when it cannot be opened or written.
bool write_container_file(const std::filesystem::path& file,
                          const container::PreparedContainer& container);

}  // namespace npu::driver
