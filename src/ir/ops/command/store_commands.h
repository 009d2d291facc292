#pragma once
// The commands that load a register file or a lookup table from SRAM without running the tensor
// unit's compute path.

#include <cstdint>

#include "base/describe.h"
#include "base/forms.h"
#include "base/result.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/types/element_type.h"
#include "tu/commit/commit_unit.h"
#include "tu/common/context.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/records/aligned_num.h"
#include "tu/trf/load_trf.h"

namespace npu::ir {

// An unsigned number the hardware holds in 30 bits; stored as a bare unsigned 32-bit number.
struct UInt30 {
  std::uint32_t inner = 0;
  bool operator==(const UInt30&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return tuple_record<UInt30>("UInt30", field("0", &UInt30::inner));
  }
};

// A vector register-file address counts units of the aligned fetch-network width: the
// configuration's fetch_network_width taken down to a multiple of its sram_access_width.
struct VrfAddressAlignment {
  static std::uint64_t alignment();
};
using VrfAddress = tu::AlignedNum<UInt30, VrfAddressAlignment>;

struct CommandStoTrf {
  tu::LoadTensorRegisterFile load_tensor_register_file;

  // The short form of the load: it runs in the sub context, its packets fit the fetch
  // sequencer's counters and, except on corvane-s, it reads SRAM contiguously in whole flits;
  // then the load's own check.
  base::Status verify() const;

  bool operator==(const CommandStoTrf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CommandStoTrf>("CommandStoTrf", field("load_tensor_register_file",
                                                        &CommandStoTrf::load_tensor_register_file));
  }
};
NPU_DECLARE_FORMS(CommandStoTrf)

struct CommandStoVrf {
  tu::FetchSequencer fetch_sequencer;
  tu::FetchNetwork fetch_network;
  // The data leaving the fetch network.
  ir_common::MultiShape fn_output_shape;
  ir_common::ElementType vrf_element_type;
  VrfAddress vrf_address;
  std::uint64_t write_skip_flit_count = 0;
  std::uint64_t write_row_stride = 0;
  std::uint64_t write_row_offset = 0;
  // Each row is 32 bytes of the register file.
  std::uint64_t write_row_count = 0;
  ir_common::MultiShape output_shape;
  tu::ExecutionContext execution_context = tu::ExecutionContext::main(false);

  // Bytes per flit: fetch_network_width for each channel of the context.
  std::uint64_t flit_size() const;
  // The fetch network's check, then the write must fit the vector register file in whole
  // fetch-network transfers and the network's output must be aligned to whole flits.
  base::Status verify() const;

  bool operator==(const CommandStoVrf&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandStoVrf;
    return record<C>(
        "CommandStoVrf", field("fetch_sequencer", &C::fetch_sequencer),
        field("fetch_network", &C::fetch_network), field("fn_output_shape", &C::fn_output_shape),
        field("vrf_element_type", &C::vrf_element_type), field("vrf_address", &C::vrf_address),
        field("write_skip_flit_count", &C::write_skip_flit_count),
        field("write_row_stride", &C::write_row_stride),
        field("write_row_offset", &C::write_row_offset),
        field("write_row_count", &C::write_row_count), field("output_shape", &C::output_shape),
        field("execution_context", &C::execution_context));
  }
};
NPU_DECLARE_FORMS(CommandStoVrf)

struct CommandStoTab {
  tu::FetchSequencer fetch_sequencer;
  tu::FetchNetwork fetch_network;
  tu::CommitUnit commit_unit;
  // Copies of the table.
  std::uint64_t table_dup_count = 0;
  ir_common::ElementType key_element_type;

  // The fetch network must broadcast; then the commit unit's own check.
  base::Status verify() const;

  bool operator==(const CommandStoTab&) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    using C = CommandStoTab;
    return record<C>("CommandStoTab", field("fetch_sequencer", &C::fetch_sequencer),
                     field("fetch_network", &C::fetch_network),
                     field("commit_unit", &C::commit_unit),
                     field("table_dup_count", &C::table_dup_count),
                     field("key_element_type", &C::key_element_type));
  }
};
NPU_DECLARE_FORMS(CommandStoTab)

}  // namespace npu::ir
