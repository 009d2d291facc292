#pragma once
// The stored configuration of a fetch sequencer, the first block of every
// tensor-unit execution, register-file load and register-file store: the
// address sequencer that reads SRAM and what is done on the way (indirect
// indices, table look-ups, slice padding, type conversion). Held by value and
// never changed after reading; a copy shares the data buffers.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/describe.h"
#include "base/forms.h"
#include "base/from_value_error.h"
#include "base/result.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/shapes/strided_axes.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/types/element_type.h"
#include "tu/common/sequencer.h"
#include "tu/fetch/conversion.h"
#include "tu/fetch/fetch_mode.h"
#include "tu/fetch/padding_modes.h"

namespace npu::tu {

namespace fetch_size_mode {
struct PreserveTailAlignmentAndFetchDummy {
  bool operator==(const PreserveTailAlignmentAndFetchDummy &) const = default;
  static constexpr auto describe() {
    return base::fields::unit_record<PreserveTailAlignmentAndFetchDummy>(
        "PreserveTailAlignmentAndFetchDummy");
  }
};
struct TargetTailAlignment {
  std::uint64_t alignment = 0;
  bool operator==(const TargetTailAlignment &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<TargetTailAlignment>("TargetTailAlignment",
                                       field("alignment", &TargetTailAlignment::alignment));
  }
};
struct PreserveValidFlits {
  std::optional<std::uint64_t> target_tail_volume;
  bool operator==(const PreserveValidFlits &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<PreserveValidFlits>("PreserveValidFlits",
                                      field("target_tail_volume",
                                            &PreserveValidFlits::target_tail_volume));
  }
};
// In bytes.
struct CustomFetchSize {
  std::uint64_t fetch_size = 0;
  bool operator==(const CustomFetchSize &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<CustomFetchSize>("CustomFetchSize",
                                   field("fetch_size", &CustomFetchSize::fetch_size));
  }
};
}  // namespace fetch_size_mode

// How the fetch size is chosen.
struct FetchSizeMode {
  std::variant<fetch_size_mode::PreserveTailAlignmentAndFetchDummy,
               fetch_size_mode::TargetTailAlignment, fetch_size_mode::PreserveValidFlits,
               fetch_size_mode::CustomFetchSize>
      value;
  bool operator==(const FetchSizeMode &) const = default;
  static constexpr auto describe() {
    using namespace base::fields;
    return transparent<FetchSizeMode>(field("value", &FetchSizeMode::value));
  }
};
NPU_DECLARE_FORMS(FetchSizeMode)

struct FetchSequencer {
  Sequencer sequencer;
  // Data carried along; kept, copied and written, not interpreted.
  std::optional<ir_common::Buffer> buffer;
  FetchMode fetch_mode;
  FetchPadding padding{fetch_padding::AllSlice{}};
  FetchConversion conversion;
  // An interleaved fetch.
  bool interleave = false;
  std::optional<std::vector<std::int64_t>> custom_bases;
  FetchSizeMode fetch_size_mode{fetch_size_mode::PreserveValidFlits{}};
  // The main fetch unit's (true) or the sub fetch unit's (false).
  bool is_main_context = true;

  // Every key must be present but these, which default as the members above:
  // padding, conversion, interleave, custom_bases, fetch_size_mode and
  // is_main_context; `buffer` must be present, null for no buffer. All failing
  // fields are reported together.
  static base::Result<FetchSequencer, base::FromValueError> from_value(
      const base::JsonValue &value);

  // The element type read through the fetch mode: a look-up's value type, else
  // the address sequencer's element type.
  ir_common::ElementType fetched_element_type() const;
  // The element type of the stream leaving the fetch sequencer: the zero-point
  // loop's output type, else the fetched type after the conversion.
  ir_common::ElementType output_element_type() const;
  // The sequencer's target shape with the tail rescaled between DoubleInt4 and
  // 4-bit elements and checked against the SRAM access width (realigned to it
  // under a custom fetch size).
  base::Result<ir_common::BufferShape> output_shape() const;
  // The hardware code of the type conversion the fetch applies (0 for none).
  base::Result<std::uint8_t> type_conversion() const;
  // The axes at which the address sequencer must not merge loop levels. Fails
  // when an axis the record names is not there.
  base::Result<std::vector<ir_common::AxisSelector>> merge_barriers() const;
  // The bytes fetched at once: the sub unit's one size, a custom size, or the
  // largest main-unit candidate within one fetch-network transfer that divides
  // the innermost contiguous run.
  base::Result<std::uint64_t> fetch_size() const;

  // Buffers compare by their bytes.
  bool operator==(const FetchSequencer &other) const;
  static constexpr auto describe() {
    using namespace base::fields;
    return record<FetchSequencer>(
        "FetchSequencer", field("sequencer", &FetchSequencer::sequencer),
        field("buffer", &FetchSequencer::buffer), field("fetch_mode", &FetchSequencer::fetch_mode),
        field("padding", &FetchSequencer::padding),
        field("conversion", &FetchSequencer::conversion),
        field("interleave", &FetchSequencer::interleave),
        field("custom_bases", &FetchSequencer::custom_bases),
        field("fetch_size_mode", &FetchSequencer::fetch_size_mode),
        field("is_main_context", &FetchSequencer::is_main_context));
  }
};
// FetchSequencer { fetch_mode, output_shape, output_element_type, sequencer,
// padding, conversion, custom_bases, fetch_size_mode }, the output shape and
// type computed; a shape that cannot be derived prints as the error
// placeholder.
void debug_fmt(base::DebugFormatter &f, const FetchSequencer &value);
// Every field in declaration order, an absent buffer or list as null.
void write_json(base::JsonWriter &w, const FetchSequencer &value);
base::Result<FetchSequencer, base::FromValueError> read_json(const base::JsonValue &value,
                                                             base::Tag<FetchSequencer>);

}  // namespace npu::tu
