#pragma once
// The first byte of a record target's input picks the reader; the seed program writes its seeds
// behind the same bytes.

#include <cstdint>

namespace npu::fuzz {

// dfg_records
enum class DfgRecord : std::uint8_t { Graph, OperatorGroup, Operator, Count };

// lowered_records
enum class LoweredRecord : std::uint8_t {
  EdfGraph,
  Lir,
  ResourceLir,
  ResourceInstruction,
  TensorUnit,
  Command,
  VePass,
  VeMultiPass,
  Count
};

// The record a selector byte picks.
template <class Record>
Record record_of(std::uint8_t selector) {
  return static_cast<Record>(selector % static_cast<std::uint8_t>(Record::Count));
}

}  // namespace npu::fuzz
