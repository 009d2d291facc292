/*
 * Builds test shapes in layers: single axes, then shapes by axis class, then a complete network
 * whose fields are set directly instead of through the build. The sizes fit the configuration made
 * here, so a test must hold it in a ScopedConfigOverride while it checks or prints a network.
 * Nothing here validates its arguments, which lets tests ask for sizes such as 0, 3 or 6.
 */
#pragma once
// A small configuration and hand-made fetch networks shared by the fetch
// network tests: eight slices in one cluster, 32-byte SRAM words and a fetch
// network of two words.

#include <cstdint>
#include <string>
#include <vector>

#include "config/global_config.h"
#include "ir_common/multi_shape/axis_ops.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "tu/fetch_network/fetch_network.h"

namespace npu::tu::fn_fixtures {

// Returns a value and installs nothing. Fields not set here keep the defaults of Config. The
// 64-byte network holds 16 Float32, which is the flit length for one channel.
inline config::Config fn_test_config() {
  config::Config config;
  config.num_clusters = 1;
  config.num_slices = 8;
  config.sram_access_width = 32;
  config.fetch_network_width = 64;
  return config;
}

// The axis prints as label_stride=size, so fn_axis("P", 4, 2) reads P_4=2.
inline ir_common::MultiShapeAxis fn_axis(const char *label, std::uint64_t stride,
                                         std::uint64_t size,
                                         std::vector<ir_common::AxisAlias> aliases = {}) {
  return ir_common::MultiShapeAxis::plain({ir_common::axis_kind::Orig{}},
                                          ir_common::AxisTag::label_stride(label, stride), 0, size,
                                          std::move(aliases));
}

// Gives the axis the same alias on its outer and inner side. The text is copied, so the view need
// not outlive the call.
inline ir_common::MultiShapeAxis fn_labelled(const char *label, std::uint64_t stride,
                                             std::uint64_t size, std::string_view alias) {
  return fn_axis(label, stride, size,
                 {ir_common::AxisAlias::outer(std::string(alias)),
                  ir_common::AxisAlias::inner(std::string(alias))});
}

// The packet: one packed axis aliased "fn_packet" around X of `volume`.
inline ir_common::MultiShapeAxis fn_packet_axis(std::uint64_t volume) {
  // Nothing is added around X, so the packed axis has the size of X: a volume of 8 prints as
  // <fn_packet>[X_1=8]=8<fn_packet>.
  return ir_common::MultiShapeAxis::pack(
      ir_common::PaddedAxes{0, {fn_axis("X", 1, volume)}, 0},
      {ir_common::AxisAlias::outer(std::string(kPacketAxisLabel)),
       ir_common::AxisAlias::inner(std::string(kPacketAxisLabel))});
}

// Inserts both classes even when a list is empty. The tail alignment is independent of the packet,
// so a packet of 6 still gets 8.
inline ir_common::MultiShape fn_shape(ir_common::AxisList partitioning,
                                      ir_common::AxisList in_slice,
                                      std::uint64_t tail_alignment = 8) {
  ir_common::MultiShape shape;
  shape.shape.insert({ir_common::AxisClass::Partitioning, std::move(partitioning)});
  shape.shape.insert({ir_common::AxisClass::InSlice, std::move(in_slice)});
  shape.tail_alignment = tail_alignment;
  return shape;
}

// Leaves the other class absent, so a test can insert it later.
inline ir_common::MultiShape fn_one_class(ir_common::AxisClass axis_class,
                                          ir_common::AxisList axes) {
  ir_common::MultiShape shape;
  shape.shape.insert({axis_class, std::move(axes)});
  return shape;
}

// Partitioning P (2 x 4 = the eight slices), in-slice C of 2 and the packet.
inline ir_common::MultiShape fn_input_shape(std::uint64_t packet_volume = 8) {
  return fn_shape({fn_axis("P", 4, 2), fn_axis("P", 1, 4)},
                  {fn_axis("C", 1, 2), fn_packet_axis(packet_volume)});
}

// A Float32 network of one channel over fn_input_shape, every shape equal.
inline FetchNetwork fn_network(BroadcastKind kind, std::uint64_t packet_volume = 8) {
  // The kind is stored without being applied: the shapes stay equal and get no DIM labels,
  // whatever the kind says. Tests overwrite single fields afterwards to set up the state they
  // need.
  FetchNetwork network;
  network.input_shape = fn_input_shape(packet_volume);
  network.packed_input_shape.shape = network.input_shape;
  network.element_type = ir_common::ElementType(ir_common::ElementKind::Float32);
  network.num_channels = 1;
  network.broadcast_kind = std::move(kind);
  network.packet_volume = packet_volume;
  network.flit_aligned_packet_volume = packet_volume;
  network.broadcasted_shape = network.input_shape;
  network.output_shape = network.input_shape;
  return network;
}

// With no in-slice axes given, the in-slice shape still has its class, holding an empty list.
inline BroadcastKind fn_custom(ir_common::AxisList target, ir_common::AxisList in_slice = {}) {
  return {broadcast_kind::CustomBroadcast{
      fn_one_class(ir_common::AxisClass::Partitioning, std::move(target)),
      fn_one_class(ir_common::AxisClass::InSlice, std::move(in_slice))}};
}

}  // namespace npu::tu::fn_fixtures
