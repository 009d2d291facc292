#pragma once
// The tensors of one graph, ordered by index, and the lookup interface through which verification
// and shape inference reach tensors whether they hold a tensor map or a whole graph.

#include <cstdint>
#include <map>
#include <unordered_map>

#include "base/dense_index_map.h"
#include "base/describe.h"
#include "base/result.h"
#include "ir_common/tensor/tensor.h"

namespace npu::base {
class JsonWriter;
}

namespace npu::ir_common {

// Lookup of tensors by index. Implementations provide the search; the messages live here once:
// a missing index is the error "no tensor exists for {index}" for try_get and a stop with the
// same text for get and get_mut, which callers use only for indices the graph guarantees.
class TensorLookup {
 public:
  virtual ~TensorLookup() = default;

  base::Result<const TensorLike*> try_get(TensorIndex index) const;
  const TensorLike& get(TensorIndex index) const;
  TensorLike& get_mut(TensorIndex index);

 protected:
  // The tensor under the index, or null.
  virtual const TensorLike* find_tensor(TensorIndex index) const = 0;
  virtual TensorLike* find_tensor_mut(TensorIndex index) = 0;
};

// A map from tensor index to tensor, found in constant time; walks visit ascending indices. Its
// JSON form is an object keyed by the quoted indices in ascending order.
struct IndexedMap {
  base::DenseIndexMap<TensorIndex, TensorLike> map;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<IndexedMap>("IndexedMap", field("0", &IndexedMap::map));
  }
};

void write_json(base::JsonWriter& w, const IndexedMap& map);
// An object, else InvalidValue "map". Keys read as unsigned numbers ("007" is 7, "-0" is 0); a
// later key naming the same index replaces the earlier tensor. The first failing key or tensor
// is the result.
base::Result<IndexedMap, base::FromValueError> read_json(const base::JsonValue& value,
                                                         base::Tag<IndexedMap>);

// The buffers taken out of a tensor map, by tensor index.
using BufferTable = std::unordered_map<std::uint64_t, Buffer>;

class TensorLikeMap final : public TensorLookup {
 public:
  IndexedMap inner;

  // Adds the tensor under the largest index plus 1 (0 for an empty map); indices freed by
  // removal are not reused.
  TensorIndex push(TensorLike tensor);
  // Keeps the first n tensors in index order and drops the rest.
  void truncate(std::uint64_t n);
  // Moves every tensor's buffer into the table (one entry per tensor), leaving each tensor an
  // empty buffer of its own. No data is copied.
  BufferTable take_buffers();
  // Gives each table entry to its tensor (TensorLike::set_buffer). The first failure (no tensor
  // under an index, or a failed per-tensor quantisation check) releases the entries not yet
  // given and is returned; tensors without an entry keep their buffers.
  base::Status restore_buffers(BufferTable buffers);

  std::size_t size() const { return inner.map.size(); }
  bool empty() const { return inner.map.empty(); }

  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorLikeMap>("TensorLikeMap", field("inner", &TensorLikeMap::inner));
  }

 protected:
  const TensorLike* find_tensor(TensorIndex index) const override;
  TensorLike* find_tensor_mut(TensorIndex index) override;
};
// {"inner":{"0":<tensor>,...}}, read by the record rule: InvalidValue "object" for a non-object,
// and a failure of `inner` (missing, not an object, a bad key or tensor) under the field "inner".
// Written and read in one file, so the tensor forms are compiled once for every caller.
void write_json(base::JsonWriter& w, const TensorLikeMap& map);
base::Result<TensorLikeMap, base::FromValueError> read_json(const base::JsonValue& value,
                                                            base::Tag<TensorLikeMap>);

}  // namespace npu::ir_common
