#pragma once
// The vector register file beside the vector engine: the load that fills it (a register-file
// load) and the sequencer whose read indexers stream its contents to the engine's ALUs. Records
// read from compiler replies; the whole-unit check compares the load's output with the
// sequencer's input and the sequencer's output with the engine's operand. What cannot be derived
// from a record, including the read indexers' disagreements, is an error report.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/types/element_type.h"
#include "tu/common/sequencer.h"
#include "tu/compute/vector_engine.h"
#include "tu/fetch_unit/load_register_file.h"

namespace npu::tu {

struct LoadVectorRegisterFile {
  LoadRegisterFile load_register_file;

  // The load's output shape, unchanged.
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const LoadVectorRegisterFile&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LoadVectorRegisterFile>(
        "LoadVectorRegisterFile",
        field("load_register_file", &LoadVectorRegisterFile::load_register_file));
  }
};
NPU_DECLARE_FORMS(LoadVectorRegisterFile)

// Carried, not interpreted here.
enum class ReadMode { ContiguousRead, BroadcastRead };
constexpr auto enum_names(ReadMode) { return std::array{"ContiguousRead", "BroadcastRead"}; }

// A tile axis inserted into an indexer's walk at `index`.
struct TileAxisSize {
  std::uint64_t index = 0;
  std::uint64_t size = 0;
  bool operator==(const TileAxisSize&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TileAxisSize>("TileAxisSize", field("index", &TileAxisSize::index),
                                field("size", &TileAxisSize::size));
  }
};
NPU_DECLARE_FORMS(TileAxisSize)

struct VectorRegisterFileIndexer {
  // The walk over the register file: its source shape and element type are the contents'.
  Sequencer sequencer;
  // The ALU this indexer feeds.
  CorvaneAlu indexer_module = CorvaneAlu::Dunmark;
  ReadMode read_mode = ReadMode::ContiguousRead;
  std::vector<TileAxisSize> tile_axis_size;

  const ir_common::BufferShape& input_shape() const { return sequencer.source_shape; }
  const ir_common::ElementType& element_type() const { return sequencer.element_type; }
  // The projection's axes with the tile axes inserted (the i-th at index + i, appended past the
  // end) and, for a broadcast read, an innermost axis of the access width (half of it for the
  // five floating-point ALUs); the shortest innermost run filling whole accesses becomes the
  // tail, the axes before it the slice, under the source's partitioning. Fails for an access
  // width of 0, with "invalid output tail shape" when no run fills whole accesses, and for a
  // shape that does not match the configured clusters and slices (with the shape as context).
  base::Result<ir_common::BufferShape> output_shape() const;

  bool operator==(const VectorRegisterFileIndexer&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using I = VectorRegisterFileIndexer;
    return record<I>("VectorRegisterFileIndexer", field("sequencer", &I::sequencer),
                     field("indexer_module", &I::indexer_module), field("read_mode", &I::read_mode),
                     field("tile_axis_size", &I::tile_axis_size));
  }
};
void debug_fmt(base::DebugFormatter& f, const VectorRegisterFileIndexer& value);
void write_json(base::JsonWriter& w, const VectorRegisterFileIndexer& value);
// "read_mode" and "tile_axis_size" may be missing (ContiguousRead, none); null there is a kind
// error.
base::Result<VectorRegisterFileIndexer, base::FromValueError> read_json(
    const base::JsonValue& value, base::Tag<VectorRegisterFileIndexer>);

struct VectorRegisterFileSequencer {
  // The read ports in order; a port may be unused.
  std::vector<std::optional<VectorRegisterFileIndexer>> read_indexer;
  // Carried, never part of a shape. The key is required, null for none.
  std::optional<VectorRegisterFileIndexer> write_indexer;

  // The input shape, output shape and element type that every present read indexer agrees on.
  // Fail, with the assertion texts of each, when no read indexer is present or two disagree;
  // output_shape also passes on an indexer's failure.
  base::Result<ir_common::BufferShape> input_shape() const;
  base::Result<ir_common::BufferShape> output_shape() const;
  base::Result<ir_common::ElementType> element_type() const;
  // How many read ports are in use.
  std::size_t present_read_indexers() const;

  bool operator==(const VectorRegisterFileSequencer&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using S = VectorRegisterFileSequencer;
    return record<S>("VectorRegisterFileSequencer", field("read_indexer", &S::read_indexer),
                     field("write_indexer", &S::write_indexer));
  }
};
NPU_DECLARE_FORMS(VectorRegisterFileSequencer)

}  // namespace npu::tu
