#pragma once
// The front of a tensor-unit execution command: the fetch sequencer that reads
// the operand from SRAM and the fetch network that lays it out into flits.

#include "base/describe.h"
#include "base/forms.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/fetch_unit/fetch_sequencer_kind.h"

namespace npu::tu {

struct FetchUnit {
  FetchSequencerKind fetch_sequencer;
  FetchNetwork fetch_network;

  bool operator==(const FetchUnit &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FetchUnit>("FetchUnit", field("fetch_sequencer", &FetchUnit::fetch_sequencer),
                             field("fetch_network", &FetchUnit::fetch_network));
  }
};
NPU_DECLARE_FORMS(FetchUnit)

}  // namespace npu::tu
