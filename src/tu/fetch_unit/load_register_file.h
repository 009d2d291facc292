#pragma once
// A register-file load: the fetch sequencer reads SRAM, the fetch network lays
// the data out into flits and the write stage stores them into the tensor or
// vector register file. The shape it leaves there and its checks. Loads come
// from compiler replies: a shape that cannot be derived is an error report.

#include <optional>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/buffer.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_unit/register_file_write.h"

namespace npu::tu {

struct LoadRegisterFile {
  FetchSequencer fetch_sequencer;
  FetchNetwork fetch_network;
  WriteToRegisterFile write_to_rf;
  // Data carried with the load; kept and written back, not read here. The key
  // must be present, null for none.
  std::optional<ir_common::Buffer> buffer;

  // The fetch network's output with the source's own tail when the write
  // takes the whole slice from its start; otherwise the write's output shape.
  base::Result<ir_common::BufferShape> output_shape() const;
  // The broadcast kind, its chunking into the target register file, the
  // written range within the slice, the fetch network's check and the write's
  // check, in this order; the first failure is the result.
  base::Status check() const;

  // Buffers compare by their bytes.
  bool operator==(const LoadRegisterFile &other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LoadRegisterFile>("LoadRegisterFile",
                                    field("fetch_sequencer", &LoadRegisterFile::fetch_sequencer),
                                    field("fetch_network", &LoadRegisterFile::fetch_network),
                                    field("write_to_rf", &LoadRegisterFile::write_to_rf),
                                    field("buffer", &LoadRegisterFile::buffer));
  }
};
NPU_DECLARE_FORMS(LoadRegisterFile)

}  // namespace npu::tu
