#pragma once
// A small EDF graph built in C++, for tests and the stand-in of the external compiler, which
// has no real compiler to produce one: a chain of `npu_nodes` Npu nodes followed by `cpu_nodes`
// Cpu nodes, node k reading placeholder k and writing placeholder k + 1.
//
// Every Npu node holds one binary with an instruction image, two io blocks with their tensor
// locations and a weight block (the heap and stack blocks absent). Every Cpu node's program
// holds two tensors with data and a SubGraph external operator whose graph holds data too, so
// both levels of the container's table are filled. The placeholders carry data of their own.
// Bytes differ from node to node, so a node put back in the wrong place shows.

#include <cstdint>

#include "container/edf/edf_graph.h"

namespace npu::container {

EdfGraph sample_edf(std::uint64_t npu_nodes, std::uint64_t cpu_nodes);

}  // namespace npu::container
