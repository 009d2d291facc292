#include "tu/fetch_network/fetch_network.h"

#include "base/error_placeholder.h"
#include "base/forms_impl.h"

namespace npu::tu {

NPU_DEFINE_FORMS(FetchNetworkInputShape)

base::Result<FetchNetwork, base::FromValueError> FetchNetwork::from_value(
    const base::JsonValue &value) {
  return base::json_read_detail::read_described<FetchNetwork>(value);
}

void debug_fmt(base::DebugFormatter &f, const FetchNetwork &value) {
  const base::Result<std::uint64_t> flit_length = value.flit_length();
  const base::Result<std::uint64_t> words_per_packet = value.words_per_packet();
  f.debug_struct("FetchNetwork")
      .field("input_shape", value.input_shape)
      .field("packed_input_shape", value.packed_input_shape)
      .field("broadcasted_shape", value.broadcasted_shape)
      .field("output_shape", value.output_shape)
      .field("flit_length", base::or_placeholder(flit_length))
      .field("element_type", value.element_type)
      .field("words_per_packet", base::or_placeholder(words_per_packet))
      .field("broadcast_kind", value.broadcast_kind)
      .finish();
}

void write_json(base::JsonWriter &w, const FetchNetwork &value) {
  base::json_write_detail::write_described(w, value);
}

base::Result<FetchNetwork, base::FromValueError> read_json(const base::JsonValue &value,
                                                           base::Tag<FetchNetwork>) {
  return FetchNetwork::from_value(value);
}

void display(std::string &out, const FetchNetwork &network) {
  out += "  broadcast_kind: ";
  out += base::debug_string(network.broadcast_kind);
  out += ", ";
  out += network.element_type.to_string();
  out += "\n          input: ";
  ir_common::display(out, network.input_shape);
  out += "\n  broadcast: ";
  ir_common::display(out, network.broadcasted_shape);
  out += "\n        output: ";
  ir_common::display(out, network.output_shape);
  out += ", (channels: ";
  out += std::to_string(network.num_channels);
  out += " = flit_length: ";
  const base::Result<std::uint64_t> flit_length = network.flit_length();
  if (flit_length.has_value()) {
    out += std::to_string(*flit_length);
  } else {
    base::append_error_placeholder(out, flit_length.error());
  }
  out += ")\n";
}

}  // namespace npu::tu
