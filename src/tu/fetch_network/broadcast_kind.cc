#include "tu/fetch_network/broadcast_kind.h"

#include <type_traits>

#include "base/forms_impl.h"
#include "tu/fetch_network/messages.h"

namespace npu::tu {

NPU_DEFINE_FORMS(CustomBroadcastAxisInfo)
NPU_DEFINE_FORMS(BroadcastKind)
NPU_DEFINE_FORMS(FetchNetworkAxisLabel)

bool fetch_network_axis_label::Tiled::operator==(const Tiled &other) const {
  return labels == other.labels && tile_label == other.tile_label;
}

std::string_view FetchNetworkAxisLabel::text() const {
  return std::visit(
      [](const auto &label) { return std::remove_cvref_t<decltype(label)>::describe().name; },
      value);
}

void display(std::string &out, const UnsupportedBroadcastKind &error) {
  out += message::kUnsupportedBroadcastKind;
  out += std::to_string(error.words_per_packet);
}

}  // namespace npu::tu
