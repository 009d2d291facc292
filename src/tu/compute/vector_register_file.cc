#include "tu/compute/vector_register_file.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "base/check.h"
#include "base/checked.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/shapes/axis_cuts.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/types/json_record_fields.h"
#include "tu/compute/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(LoadVectorRegisterFile)
NPU_DEFINE_FORMS(TileAxisSize)
NPU_DEFINE_FORMS(VectorRegisterFileSequencer)

namespace {

namespace msg = compute_message;
using ir_common::TagSizeStride;

// The floating-point ALUs read a broadcast at half the access width.
bool vrf_reads_half_width(CorvaneAlu alu) {
  switch (alu) {
    case CorvaneAlu::FpFma:
    case CorvaneAlu::FpFpu:
    case CorvaneAlu::FpExp:
    case CorvaneAlu::FpMul0:
    case CorvaneAlu::FpMul1:
      return true;
    default:
      return false;
  }
}

// The start of the shortest innermost run of `axes` whose element count is a multiple of
// `width` (an empty run counts 1; a size 0 makes any count 0, a multiple).
base::Result<std::size_t> vrf_tail_start(const std::vector<TagSizeStride>& axes,
                                         std::uint64_t width) {
  // Only the count modulo the width matters, which keeps it within 64 bits.
  std::uint64_t count_mod = 1 % width;
  std::size_t start = axes.size();
  while (count_mod != 0) {
    if (start == 0) NPU_BAIL(fmt::runtime(msg::kInvalidVrfTail));
    --start;
    count_mod = static_cast<std::uint64_t>(static_cast<unsigned __int128>(count_mod) *
                                           (axes[start].size % width) % width);
  }
  return start;
}

ir_common::TaggedShape vrf_tagged(const std::vector<TagSizeStride>& axes, std::size_t begin,
                                  std::size_t end) {
  ir_common::TaggedShape shape;
  for (std::size_t i = begin; i < end; ++i) shape.inner.push_back({axes[i].tag, axes[i].size});
  return shape;
}

// The common value of the present read indexers, all computed before any is compared; or the
// assertion text of its kind.
template <class T, class Get>
base::Result<T> vrf_agreed(const VectorRegisterFileSequencer& seq, std::string_view none,
                           std::string_view differ, Get get) {
  std::vector<T> values;
  for (const std::optional<VectorRegisterFileIndexer>& indexer : seq.read_indexer) {
    if (indexer) values.push_back(NPU_TRY(get(*indexer)));
  }
  if (values.empty()) NPU_BAIL(fmt::runtime(none));
  for (const T& value : values) {
    if (!(value == values.front())) NPU_BAIL(fmt::runtime(differ));
  }
  return std::move(values.front());
}

}  // namespace

base::Result<ir_common::BufferShape> LoadVectorRegisterFile::output_shape() const {
  return load_register_file.output_shape();
}

base::Result<ir_common::BufferShape> VectorRegisterFileIndexer::output_shape() const {
  const std::uint64_t width = config::global_config().ve_max_access_width;
  if (width == 0) NPU_BAIL(fmt::runtime(msg::kZeroVeMaxAccessWidth));
  ir_common::AxesBase walk = sequencer.projection;
  for (std::size_t i = 0; i < tile_axis_size.size(); ++i) {
    // An index beyond 64 bits lies past the axes as well: appended.
    const std::uint64_t position =
        base::try_add(tile_axis_size[i].index, std::uint64_t{i}).value_or(UINT64_MAX);
    ir_common::insert_axis(walk, ir_common::AxisSelector::index(position), tile_axis_size[i].size,
                           "tile_axis");
  }
  if (read_mode == ReadMode::BroadcastRead) {
    const std::uint64_t size = vrf_reads_half_width(indexer_module) ? width >> 1 : width;
    ir_common::insert_axis(walk, ir_common::AxisSelector::end(), size, "broadcast_read");
  }
  const std::size_t start = NPU_TRY(vrf_tail_start(walk.axes, width));
  return ir_common::new_buffer_shape(sequencer.source_shape.partitioning_shape,
                                     vrf_tagged(walk.axes, 0, start),
                                     vrf_tagged(walk.axes, start, walk.axes.size()), width);
}

void debug_fmt(base::DebugFormatter& f, const VectorRegisterFileIndexer& value) {
  base::debug_detail::write_described(f, value);
}

void write_json(base::JsonWriter& w, const VectorRegisterFileIndexer& value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<VectorRegisterFileIndexer, base::FromValueError> read_json(
    const base::JsonValue& value, base::Tag<VectorRegisterFileIndexer>) {
  if (!value.is_object()) return base::FromValueError::invalid_value("object");
  VectorRegisterFileIndexer record;
  ir_common::JsonRecordFields fields(value);
  fields.read("sequencer", record.sequencer);
  fields.read("indexer_module", record.indexer_module);
  fields.read_optional("read_mode", record.read_mode);
  fields.read_optional("tile_axis_size", record.tile_axis_size);
  return fields.finish(std::move(record));
}

base::Result<ir_common::BufferShape> VectorRegisterFileSequencer::input_shape() const {
  return vrf_agreed<ir_common::BufferShape>(
      *this, msg::kNoInputShapes, msg::kInputShapesDiffer,
      [](const VectorRegisterFileIndexer& indexer) -> base::Result<ir_common::BufferShape> {
        return indexer.input_shape();
      });
}

base::Result<ir_common::BufferShape> VectorRegisterFileSequencer::output_shape() const {
  return vrf_agreed<ir_common::BufferShape>(
      *this, msg::kNoOutputShapes, msg::kOutputShapesDiffer,
      [](const VectorRegisterFileIndexer& indexer) { return indexer.output_shape(); });
}

base::Result<ir_common::ElementType> VectorRegisterFileSequencer::element_type() const {
  return vrf_agreed<ir_common::ElementType>(
      *this, msg::kNoElementTypes, msg::kElementTypesDiffer,
      [](const VectorRegisterFileIndexer& indexer) -> base::Result<ir_common::ElementType> {
        return indexer.element_type();
      });
}

std::size_t VectorRegisterFileSequencer::present_read_indexers() const {
  std::size_t count = 0;
  for (const auto& indexer : read_indexer) count += indexer.has_value() ? 1 : 0;
  return count;
}

}  // namespace npu::tu
