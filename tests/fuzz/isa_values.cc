// Fuzz target of the instruction-set values: the first byte picks a JSON record (the DMA
// descriptor and endpoint, the slice bitmap, a slice address) for the round trip, or feeds the
// remaining bytes as numbers to slice-address decoding and the sequencer configurations.

#include <cstring>
#include <vector>

#include "isa/dma_descriptor.h"
#include "isa/dma_endpoint.h"
#include "isa/sequencer_config.h"
#include "isa/slice_address.h"
#include "isa/slice_bitmap.h"
#include "tests/fuzz/round_trip.h"

namespace npu::fuzz {

namespace {

constexpr std::string_view kTarget = "isa_values";

// The bytes as little-endian 64-bit words; a short tail is dropped.
std::vector<std::uint64_t> words_of(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint64_t> words(size / 8);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 8);
  return words;
}

void round_trip_json(std::uint8_t pick, const std::uint8_t* data, std::size_t size) {
  auto document = base::parse_json_text(text_of(data, size));
  if (!document) return;
  const base::JsonValue& root = document->root();
  switch (pick % 4) {
    case 0:
      return json_round_trip<isa::TensorDmaDescriptor>(kTarget, root);
    case 1:
      return json_round_trip<isa::DmaEndpoint>(kTarget, root);
    case 2:
      return json_round_trip<isa::SliceBitmap>(kTarget, root);
    default:
      return json_round_trip<isa::SliceAddress>(kTarget, root);
  }
}

void decode_numbers(std::uint8_t pick, const std::vector<std::uint64_t>& words) {
  if (words.empty()) return;
  switch (pick % 3) {
    case 0: {
      const isa::SliceAddress address = isa::SliceAddress::from_address(words[0]);
      check(isa::SliceAddress::from_address(static_cast<std::uint64_t>(address.to_address())) ==
                address,
            kTarget, "a slice address does not decode back: " + address.to_string());
      return;
    }
    case 1:
      (void)isa::IterationConfig::create(words);
      return;
    default: {
      const std::vector<std::int64_t> strides(words.begin() + 1, words.end());
      auto indexer = isa::IndexerConfig<std::uint64_t>::create(words[0], strides);
      if (indexer) (void)indexer->check_alignment(std::max<std::uint64_t>(words[0] >> 48, 1));
      return;
    }
  }
}

}  // namespace

void isa_values(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return;
  const std::uint8_t pick = data[0];
  if (pick < 128) return round_trip_json(pick, data + 1, size - 1);
  decode_numbers(pick, words_of(data + 1, size - 1));
}

}  // namespace npu::fuzz
