/*
 * Derives the shape a load leaves in the register file and decides whether the load is acceptable.
 * The check runs from the broadcast kind through its chunking and the byte range to the checks of
 * the network and the write, and stops at the first failure. Both the range check and the shape
 * depend on the output shape already stored in the fetch network; nothing here fills it.
 */
#include "tu/fetch_unit/load_register_file.h"

#include "base/check.h"
#include "base/checked.h"
#include "base/forms_impl.h"
#include "ir_common/multi_shape/class_ops.h"
#include "tu/fetch_unit/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(LoadRegisterFile)

namespace {

namespace bk = broadcast_kind;

// Lists the refused kinds, so a kind newly added to the variant is accepted unless it is named
// here.
bool load_kind_supported(const BroadcastKind &kind) {
  return !std::holds_alternative<bk::Dim1Leftward>(kind.value) &&
         !std::holds_alternative<bk::Dim1Rightward>(kind.value) &&
         !std::holds_alternative<bk::CustomDim1Broadcast>(kind.value) &&
         !std::holds_alternative<bk::CustomBroadcast>(kind.value);
}

// How the kind chunks dim 0 must suit the target register file.
base::Status load_check_chunks(const LoadRegisterFile &load) {
  const BroadcastKind &kind = load.fetch_network.broadcast_kind;
  const bool into_vrf = load.write_to_rf.register_file_type == RegisterFileType::VectorRegisterFile;
  if (std::holds_alternative<bk::InterTranspose>(kind.value)) {
    const std::uint64_t chunk_size = NPU_TRY(load.fetch_network.dim0_chunk_size());
    // A chunk size of 255 still passes and 256 fails; a vector register file refuses
    // InterTranspose at any size.
    if (chunk_size > 255 || into_vrf) NPU_BAIL(message::kDim0ChunkSizeTooLarge, chunk_size);
  }
  if (const auto *dim0 = std::get_if<bk::Dim0Broadcast>(&kind.value)) {
    if (dim0->dim0_chunk_volume != 1 && into_vrf) NPU_BAIL(message::kDim0ChunkAxesIgnored);
  }
  return {};
}

// data_offset + rf_size must stay within the bytes of one output slice.
base::Status load_check_slice_range(const LoadRegisterFile &load) {
  const WriteToRegisterFile &write = load.write_to_rf;
  // Counted with checked arithmetic: a wrapped slice size could let the range pass.
  const std::uint64_t slice_volume =
      NPU_TRY(ir_common::try_in_slice_volume(load.fetch_network.output_shape));
  const std::uint64_t slice_size =
      NPU_TRY(load.fetch_network.element_type.try_codegen_size_in_bytes_with_length(slice_volume));
  // The end is exclusive: offset 64 plus size 64 fits a slice of 128 bytes, size 65 does not. A
  // sum that overflows counts as out of range.
  const std::optional<std::uint64_t> end = base::try_add(write.data_offset, write.rf_size);
  if (!end || *end > slice_size) {
    NPU_BAIL(message::kSliceSizeExceeded, write.data_offset, write.rf_size, slice_size);
  }
  return {};
}

}  // namespace

bool LoadRegisterFile::operator==(const LoadRegisterFile &other) const {
  // Presence is compared first, so both buffers exist when they are dereferenced below.
  if (buffer.has_value() != other.buffer.has_value()) return false;
  if (buffer.has_value() && !same_buffer_bytes(*buffer, *other.buffer)) return false;
  return fetch_sequencer == other.fetch_sequencer && fetch_network == other.fetch_network &&
         write_to_rf == other.write_to_rf;
}

base::Result<ir_common::BufferShape> LoadRegisterFile::output_shape() const {
  // Derived before the choice below, so a failure here is returned even for a partial write that
  // would not use this shape.
  ir_common::BufferShape shape = NPU_TRY(fetch_network.output_shape_as_buffer_shape());
  // A slice volume beyond 64 bits is more than any rf_size covers.
  const base::Result<std::uint64_t> slice_volume =
      ir_common::try_in_slice_volume(write_to_rf.source_shape);
  const bool whole_slice =
      write_to_rf.data_offset == 0 && slice_volume && write_to_rf.rf_size >= *slice_volume;
  if (!whole_slice) return write_to_rf.output_shape();
  // Only the tail is swapped; the rest remains the network's flit-padded output.
  shape.tail_shape = fetch_sequencer.sequencer.source_shape.tail_shape;
  return shape;
}

base::Status LoadRegisterFile::check() const {
  if (!load_kind_supported(fetch_network.broadcast_kind)) {
    NPU_BAIL(message::kBroadcastKindNotSupported, base::debug_string(fetch_network.broadcast_kind));
  }
  NPU_TRY(load_check_chunks(*this));
  NPU_TRY(load_check_slice_range(*this));
  NPU_TRY(fetch_network.check_broadcast());
  return write_to_rf.check();
}

}  // namespace npu::tu
