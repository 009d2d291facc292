// Writing requests. Each message is written by one template over a sink: a counting sink gives
// the length of a nested message before it is written, and the final buffer is allocated once
// at its exact size, so model bytes are copied once. The exchange writes through a sink that
// references model bytes instead, so they are not copied at all.

#include <string_view>

#include "base/panic.h"
#include "bridge/codec.h"
#include "bridge/wire_format.h"

namespace npu::bridge {

namespace {

using wire::WireType;

class CountingSink {
 public:
  void put_byte(std::uint8_t) { ++size_; }
  void put_bytes(std::span<const std::uint8_t> bytes) { size_ += bytes.size(); }
  std::size_t size() const { return size_; }

 private:
  std::size_t size_ = 0;
};

class BufferSink {
 public:
  explicit BufferSink(std::vector<std::uint8_t>& out) : out_(out) {}
  void put_byte(std::uint8_t byte) { out_.push_back(byte); }
  void put_bytes(std::span<const std::uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

 private:
  std::vector<std::uint8_t>& out_;
};

// Copies small runs into one buffer and references large ones where they are. Runs are noted as
// offsets while the buffer may still move, and turned into spans at the end.
class ReferencingSink {
 public:
  static constexpr std::size_t kReferencedRun = 4096;

  explicit ReferencingSink(std::size_t owned_size) { owned_.reserve(owned_size); }
  void put_byte(std::uint8_t byte) { owned_.push_back(byte); }
  void put_bytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < kReferencedRun) {
      owned_.insert(owned_.end(), bytes.begin(), bytes.end());
      return;
    }
    close_owned_run();
    runs_.push_back(Run{bytes.data(), 0, bytes.size()});
    owned_start_ = owned_.size();
  }

  // The owned buffer and the runs in order, as spans over it and the referenced bytes.
  std::vector<std::span<const std::uint8_t>> finish(std::vector<std::uint8_t>& owned) {
    close_owned_run();
    owned = std::move(owned_);
    std::vector<std::span<const std::uint8_t>> spans;
    spans.reserve(runs_.size());
    for (const Run& run : runs_) {
      spans.emplace_back(run.referenced != nullptr ? run.referenced : owned.data() + run.offset,
                         run.size);
    }
    return spans;
  }

 private:
  struct Run {
    const std::uint8_t* referenced;  // null: `size` owned bytes from `offset`
    std::size_t offset;
    std::size_t size;
  };

  void close_owned_run() {
    if (owned_.size() > owned_start_) {
      runs_.push_back(Run{nullptr, owned_start_, owned_.size() - owned_start_});
    }
    owned_start_ = owned_.size();
  }

  std::vector<std::uint8_t> owned_;
  std::size_t owned_start_ = 0;
  std::vector<Run> runs_;
};

template <class Sink>
void put_varint(Sink& sink, std::uint64_t value) {
  while (value >= 0x80) {
    sink.put_byte(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  sink.put_byte(static_cast<std::uint8_t>(value));
}

template <class Sink>
void put_key(Sink& sink, std::uint32_t field, WireType type) {
  put_varint(sink, (std::uint64_t{field} << 3) | static_cast<std::uint64_t>(type));
}

template <class Sink>
void put_bytes_field(Sink& sink, std::uint32_t field, std::span<const std::uint8_t> bytes) {
  put_key(sink, field, WireType::LengthDelimited);
  put_varint(sink, bytes.size());
  sink.put_bytes(bytes);
}

template <class Sink>
void put_text_field(Sink& sink, std::uint32_t field, std::string_view text) {
  put_bytes_field(sink, field,
                  std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

template <class Sink>
void put_optional(Sink& sink, std::uint32_t field, const std::optional<std::string>& text) {
  if (text) put_text_field(sink, field, *text);
}

template <class Sink>
void put_optional(Sink& sink, std::uint32_t field, const std::optional<bool>& flag) {
  if (!flag) return;
  put_key(sink, field, WireType::Varint);
  sink.put_byte(*flag ? 1 : 0);
}

// int64 fields: a negative value is written as its 64-bit two's complement (ten bytes).
template <class Sink>
void put_optional(Sink& sink, std::uint32_t field, const std::optional<std::int64_t>& number) {
  if (!number) return;
  put_key(sink, field, WireType::Varint);
  put_varint(sink, static_cast<std::uint64_t>(*number));
}

// A oneof of two empty messages and a string, at fields first, first+1 and first+2.
template <class Sink>
void put_optional_choice(Sink& sink, std::uint32_t first,
                         const std::optional<protocol::OptionsChoice>& choice) {
  if (!choice) return;
  if (const auto* text = std::get_if<std::string>(&*choice)) {
    put_text_field(sink, first + 2, *text);
    return;
  }
  put_key(sink, first + static_cast<std::uint32_t>(choice->index()), WireType::LengthDelimited);
  sink.put_byte(0);
}

template <class Sink>
void put_message(Sink&, const protocol::GetVersion&) {}

template <class Sink>
void put_message(Sink& sink, const protocol::Options& options) {
  put_optional(sink, 1, options.target_ir);
  put_optional(sink, 2, options.graph_path);
  put_optional(sink, 3, options.text_3);
  put_optional(sink, 4, options.number_4);
  put_optional(sink, 5, options.flag_5);
  put_optional(sink, 6, options.flag_6);
  put_optional(sink, 7, options.target_npu);
  put_optional(sink, 8, options.flag_8);
  put_optional(sink, 9, options.number_9);
  put_optional(sink, 10, options.number_10);
  put_optional(sink, 11, options.number_11);
  put_optional(sink, 12, options.flag_12);
  put_optional(sink, 13, options.flag_13);
  put_optional(sink, 14, options.text_14);
  put_optional(sink, 15, options.enable_cache);
  put_optional_choice(sink, 16, options.choice_16_to_18);
  put_optional_choice(sink, 19, options.choice_19_to_21);
  put_optional(sink, 22, options.text_22);
  put_optional(sink, 23, options.text_23);
}

template <class Sink, class Message>
void put_message_field(Sink& sink, std::uint32_t field, const Message& message) {
  CountingSink counter;
  put_message(counter, message);
  put_key(sink, field, WireType::LengthDelimited);
  put_varint(sink, counter.size());
  put_message(sink, message);
}

template <class Sink>
void put_message(Sink& sink, const protocol::Compile& compile) {
  put_message_field(sink, 1, compile.options);
  put_optional(sink, 2, compile.config);
  put_optional(sink, 3, compile.log_path);
  for (const auto& model : compile.models) put_bytes_field(sink, 4, model.view());
  put_optional(sink, 5, compile.verbose);
  put_optional(sink, 6, compile.working_dir);
}

template <class Sink>
void put_message(Sink& sink, const protocol::Request& request) {
  if (const auto* get_version = std::get_if<protocol::GetVersion>(&request.request)) {
    put_message_field(sink, 1, *get_version);
  } else if (const auto* compile = std::get_if<protocol::Compile>(&request.request)) {
    put_message_field(sink, 2, *compile);
  }
}

}  // namespace

std::vector<std::uint8_t> encode_request(const protocol::Request& request) {
  CountingSink counter;
  put_message(counter, request);
  std::vector<std::uint8_t> out;
  out.reserve(counter.size());
  BufferSink sink(out);
  put_message(sink, request);
  NPU_ASSERT(out.size() == counter.size());
  return out;
}

EncodedRequest encode_request_runs(const protocol::Request& request) {
  CountingSink counter;
  put_message(counter, request);
  std::size_t referenced = 0;
  if (const auto* compile = std::get_if<protocol::Compile>(&request.request)) {
    for (const auto& model : compile->models) {
      if (model.size() >= ReferencingSink::kReferencedRun) referenced += model.size();
    }
  }
  ReferencingSink sink(counter.size() - referenced);
  put_message(sink, request);
  EncodedRequest encoded;
  encoded.runs_ = sink.finish(encoded.owned_);
  encoded.size_ = counter.size();
  return encoded;
}

}  // namespace npu::bridge
