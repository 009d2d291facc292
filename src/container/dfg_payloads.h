#pragma once
// The payloads of the two DFG levels besides the plain DFG, and the small records the lower
// levels share. None of them is built here: they arrive in containers from the external
// compiler, and are held, copied, written and read back. Every form comes from the field
// descriptions (compact JSON, keys in declaration order; collecting record readers).
//
// The address maps are keyed by tensor index and written in ascending index order, so one value
// always gives the same text; readers accept any order.

#include <cstdint>
#include <map>
#include <vector>

#include "base/describe.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator_group.h"
#include "ir_common/tensor/map.h"
#include "isa/params.h"

namespace npu::container {

// The payload of LoweredDfg: {"graph":<stored graph>}.
struct LoweredGraph {
  ir::Graph graph;

  bool operator==(const LoweredGraph&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<LoweredGraph>("LoweredGraph", field("graph", &LoweredGraph::graph));
  }
};

// The payload of ClusteredDfg. Internal sub-graph i is the container's child i, the external
// operators child n (n internal sub-graphs).
struct ClusteredGraph {
  ir_common::TensorLikeMap tensors;
  std::vector<ir_common::TensorIndex> inputs;
  std::vector<ir_common::TensorIndex> outputs;
  std::vector<ir_common::TensorIndex> hidden_outputs;
  std::vector<ir_common::TensorIndex> dram_weight_tensors;
  std::vector<ir::OperatorGroup> internal_subgraphs;
  ir::OperatorGroup external_operators;

  // Tensors compare by their data's bytes (dfg_payloads.cc).
  bool operator==(const ClusteredGraph& other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ClusteredGraph>(
        "ClusteredGraph", field("tensors", &ClusteredGraph::tensors),
        field("inputs", &ClusteredGraph::inputs), field("outputs", &ClusteredGraph::outputs),
        field("hidden_outputs", &ClusteredGraph::hidden_outputs),
        field("dram_weight_tensors", &ClusteredGraph::dram_weight_tensors),
        field("internal_subgraphs", &ClusteredGraph::internal_subgraphs),
        field("external_operators", &ClusteredGraph::external_operators));
  }
};

// Addresses in the memories of one processing element: {"inner":N}, N unsigned 32-bit.
#define NPU_CONTAINER_ADDRESS(Name)                                              \
  struct Name {                                                                  \
    std::uint32_t inner = 0;                                                     \
    bool operator==(const Name&) const = default;                                \
    static constexpr auto describe() {                                           \
      using namespace base::fields;                                              \
      return record<Name>(#Name, field("inner", &Name::inner));                  \
    }                                                                            \
  };
NPU_CONTAINER_ADDRESS(SramAddress)
NPU_CONTAINER_ADDRESS(VrfAddress)
NPU_CONTAINER_ADDRESS(SpmAddress)
#undef NPU_CONTAINER_ADDRESS

// {"address_map":{"<tensor index>":<value>,...}}; V is an unsigned 64-bit DRAM address, one of
// the address records above, or the TRF half (isa::HalfKind).
template <class V>
struct TensorAddressMap {
  std::map<std::uint64_t, V> address_map;

  bool operator==(const TensorAddressMap&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorAddressMap>("TensorAddressMap",
                                    field("address_map", &TensorAddressMap::address_map));
  }
};

// The address maps of one LIR execution.
struct ExecutionAddressMap {
  TensorAddressMap<SramAddress> sram;
  TensorAddressMap<isa::HalfKind> trf;
  TensorAddressMap<VrfAddress> vrf;
  TensorAddressMap<SpmAddress> spm;

  bool operator==(const ExecutionAddressMap&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<ExecutionAddressMap>(
        "ExecutionAddressMap", field("sram", &ExecutionAddressMap::sram),
        field("trf", &ExecutionAddressMap::trf), field("vrf", &ExecutionAddressMap::vrf),
        field("spm", &ExecutionAddressMap::spm));
  }
};

// Where a tensor lives in a compiled binary's blocks.
struct TensorBlockLocation {
  ir_common::TensorIndex tensor_index;
  std::uint64_t block_index = 0;
  std::uint64_t offset = 0;
  std::uint64_t size_in_bytes = 0;

  bool operator==(const TensorBlockLocation&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TensorBlockLocation>(
        "TensorBlockLocation", field("tensor_index", &TensorBlockLocation::tensor_index),
        field("block_index", &TensorBlockLocation::block_index),
        field("offset", &TensorBlockLocation::offset),
        field("size_in_bytes", &TensorBlockLocation::size_in_bytes));
  }
};

}  // namespace npu::container
