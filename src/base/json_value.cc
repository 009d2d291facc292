// parse_json_text's fast path: simdjson's DOM parser, its tree laid out as our own values. Any
// text it refuses (and any number beyond the 64-bit integer range, which it does not keep) goes
// to the slower parser of json_text_fallback.cc, which also finds where a bad text went wrong.

#include "base/json_value.h"

#include <fmt/format.h>
#include <simdjson.h>

#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "base/json_parse_released.h"
#include "base/json_text_fallback.h"
#include "base/json_value_builder.h"
#include "base/panic.h"

namespace npu::base {

namespace json_value_detail {

void wrong_kind(const char* wanted) {
  panic(fmt::format("JSON value is not a {}", wanted));
}

void index_out_of_range(std::size_t index, std::size_t size) { panic_index(index, size); }

}  // namespace json_value_detail

namespace {

const JsonValue kNullValue;
static_assert(sizeof(JsonValue) == 16 && sizeof(JsonMember) == 32,
              "a chunk of 16 bytes per tape word holds a document's values");

// The memory one thread keeps of its freed documents for its next parse.
constexpr std::size_t kKeptChunkBudget = std::size_t{128} << 20;

struct KeptChunks {
  std::vector<JsonChunk> chunks;
  std::size_t bytes = 0;
};

KeptChunks& kept_chunks() {
  thread_local KeptChunks kept;
  return kept;
}

// Texts up to this size reuse the thread's parser and padded copy; larger ones get their own,
// so that one huge text does not hold its memory for the thread's lifetime.
constexpr std::size_t kReusedParserLimit = std::size_t{64} << 20;

// simdjson's tape, as its documentation lays it out: one 64-bit word per value, the type's
// letter in the top byte. Numbers keep their value in the next word; a string's payload is the
// offset of its 32-bit length and bytes in the string buffer; an array or object start holds the
// count of its elements or members (saturated at 0xFFFFFF) in bits 32..55 and the index just
// past its end in the low 32 bits. The root value sits between two root words; the first one's
// payload is the index just past the second.
namespace tape {
constexpr std::uint64_t kPayload = (std::uint64_t{1} << 56) - 1;
constexpr std::uint64_t kSaturatedCount = 0xFFFFFF;

char type(std::uint64_t word) { return static_cast<char>(word >> 56); }
// The index of the closing root word.
std::size_t root_end(const std::uint64_t* words) {
  return static_cast<std::size_t>(words[0] & kPayload) - 1;
}
std::size_t past_end(std::uint64_t word) { return static_cast<std::size_t>(word & 0xFFFFFFFF); }

// Elements of the array, or keys and values of the object, that starts at `start`.
std::size_t count_children(const std::uint64_t* words, std::size_t start) {
  const std::size_t end = past_end(words[start]) - 1;
  std::size_t n = 0;
  for (std::size_t i = start + 1; i < end; ++n) {
    char t = type(words[i]);
    if (t == '[' || t == '{') {
      i = past_end(words[i]);
    } else if (t == 'l' || t == 'u' || t == 'd') {
      i += 2;
    } else {
      i += 1;
    }
  }
  return n;
}

// A string's place in the buffer: its bytes start at `offset`.
struct StringPlace {
  std::size_t offset;
  std::uint32_t length;
};

StringPlace string(const std::uint8_t* strings, std::uint64_t word) {
  std::size_t at = static_cast<std::size_t>(word & kPayload);
  std::uint32_t length;
  std::memcpy(&length, strings + at, sizeof length);
  return {at + sizeof length, length};
}

// The string buffer holds each string as a 32-bit length, its bytes and a zero byte: at most
// 5/3 of the text's size (a two-byte "" takes five), as simdjson sizes it.
std::size_t string_buffer_bound(std::size_t text_size) { return text_size / 3 * 5 + 8; }
}  // namespace tape

// The parser with its buffers, and the padded copy of the text it reads.
struct SimdParser {
  simdjson::dom::parser parser;
  std::unique_ptr<char[]> padded;
  std::size_t padded_capacity = 0;

  const char* pad(std::string_view text) {
    std::size_t need = text.size() + simdjson::SIMDJSON_PADDING;
    if (padded_capacity < need) {
      padded_capacity = std::max(need, padded_capacity * 2);
      padded.reset(new char[padded_capacity]);
    }
    if (!text.empty()) std::memcpy(padded.get(), text.data(), text.size());
    std::memset(padded.get() + text.size(), 0, simdjson::SIMDJSON_PADDING);
    return padded.get();
  }
};

std::optional<JsonDocument> parse_fast(SimdParser& simd, std::string_view text,
                                       std::size_t max_depth, JsonParseMemory memory) {
  // The parser's own limit only cuts its work short; the builder checks the exact depth.
  const std::size_t parser_depth = max_depth + 1;
  if (simd.parser.max_depth() != parser_depth) {
    if (simd.parser.allocate(std::max(text.size(), simd.parser.capacity()), parser_depth)) {
      return std::nullopt;
    }
  }
  if (simd.parser.parse(simd.pad(text), text.size(), /*realloc_if_needed=*/false).error()) {
    return std::nullopt;
  }
  json_value_detail::Builder builder(text.size(), max_depth, memory);
  return builder.build_from_tape(simd.parser.doc.tape.get(), simd.parser.doc.string_buf.get());
}

}  // namespace

namespace json_value_detail {

std::optional<JsonDocument> Builder::build_from_tape(const std::uint64_t* words,
                                                     const std::uint8_t* strings) {
  JsonArena& arena = storage_->arena;
  const std::size_t last = tape::root_end(words);
  // Every tape word stands for at most one value or half a member; one chunk holds them all.
  arena.expect((last + 1) * sizeof(JsonValue) + tape::string_buffer_bound(text_size_) + 64);
  JsonValue* root = arena.make_array<JsonValue>(1);
  // Strings point into a copy of the parser's string buffer, made in one piece at the end.
  char* const string_copy = arena.bytes(tape::string_buffer_bound(text_size_));
  std::size_t strings_end = 0;
  auto place_string = [&](std::uint64_t word) {
    tape::StringPlace place = tape::string(strings, word);
    strings_end = std::max(strings_end, place.offset + place.length);
    return std::string_view(string_copy + place.offset, place.length);
  };
  // One frame for each open array or object: its value, the slots of its children and the
  // next slot; an object's frame also says whether a key comes next.
  struct Frame {
    JsonValue* container;
    JsonValue* elements;
    JsonMember* members;
    std::uint32_t next;
    std::uint32_t count;
    bool key_next;
  };
  std::vector<Frame> frames;
  frames.reserve(64);
  for (std::size_t i = 1; i < last; ++i) {
    const std::uint64_t word = words[i];
    const char type = tape::type(word);
    if (type == ']' || type == '}') {
      Frame& frame = frames.back();
      if (frame.next != frame.count) return std::nullopt;
      if (frame.members != nullptr) {
        frame.container->size_ = keep_last_of_repeated_keys(
            frame.members, frame.count, string_copy, reinterpret_cast<const char*>(strings));
      }
      frames.pop_back();
      continue;
    }
    JsonValue* out = root;
    if (!frames.empty()) {
      Frame& frame = frames.back();
      if (frame.next >= frame.count) return std::nullopt;
      if (frame.members != nullptr) {
        JsonMember& member = frame.members[frame.next];
        if (frame.key_next) {
          if (type != '"') return std::nullopt;
          new (&member) JsonMember{place_string(word), {}};
          frame.key_next = false;
          continue;
        }
        out = &member.value;
        frame.key_next = true;
      } else {
        out = new (&frame.elements[frame.next]) JsonValue();
      }
      ++frame.next;
    }
    switch (type) {
      case '"': {
        std::string_view text = place_string(word);
        out->kind_ = JsonValue::Kind::String;
        out->data_.chars = text.data();
        out->size_ = static_cast<std::uint32_t>(text.size());
        break;
      }
      case 'l': {
        std::int64_t n;
        std::memcpy(&n, &words[++i], sizeof n);
        if (n < 0) {
          out->kind_ = JsonValue::Kind::Negative;
          out->data_.negative_number = n;
        } else {
          out->kind_ = JsonValue::Kind::Unsigned;
          out->data_.unsigned_number = static_cast<std::uint64_t>(n);
        }
        break;
      }
      case 'u':
        out->kind_ = JsonValue::Kind::Unsigned;
        out->data_.unsigned_number = words[++i];
        break;
      case 'd':
        out->kind_ = JsonValue::Kind::Float;
        std::memcpy(&out->data_.float_number, &words[++i], sizeof(double));
        break;
      case 't':
      case 'f':
        out->kind_ = JsonValue::Kind::Bool;
        out->data_.boolean = type == 't';
        break;
      case 'n': out->kind_ = JsonValue::Kind::Null; break;
      case '[':
      case '{': {
        if (frames.size() + 1 > max_depth_) return std::nullopt;
        std::size_t count = (word >> 32) & tape::kSaturatedCount;
        if (count == tape::kSaturatedCount) {
          count = tape::count_children(words, i) / (type == '{' ? 2 : 1);
        }
        Frame frame{out, nullptr, nullptr, 0, static_cast<std::uint32_t>(count), true};
        out->size_ = frame.count;
        if (type == '[') {
          out->kind_ = JsonValue::Kind::Array;
          frame.elements = arena.raw_array<JsonValue>(count);
          out->data_.elements = frame.elements;
        } else {
          out->kind_ = JsonValue::Kind::Object;
          frame.members = arena.raw_array<JsonMember>(count);
          out->data_.members = frame.members;
        }
        frames.push_back(frame);
        break;
      }
      default: return std::nullopt;
    }
  }
  if (!frames.empty()) return std::nullopt;
  if (strings_end > tape::string_buffer_bound(text_size_)) return std::nullopt;
  if (strings_end != 0) std::memcpy(string_copy, strings, strings_end);
  return finish(root);
}

std::uint32_t Builder::keep_last_of_repeated_keys(JsonMember* members, std::uint32_t n,
                                                  const char* copy, const char* original) {
  constexpr std::uint32_t kScanLimit = 16;
  auto key_of = [&](std::uint32_t i) {
    std::string_view key = members[i].key;
    return std::string_view(original + (key.data() - copy), key.size());
  };
  std::uint32_t kept = 0;
  auto keep = [&](std::uint32_t i) {
    if (kept != i) {
      members[kept].key = members[i].key;
      assign(members[kept].value, members[i].value);
    }
    ++kept;
  };
  if (n <= kScanLimit) {
    // A key is compared with the kept ones only when its six-bit summary has been seen before,
    // which distinct keys of a small object rarely share.
    std::uint64_t seen = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      std::string_view key = key_of(i);
      std::uint64_t bit = std::uint64_t{1}
                          << ((key.size() + (key.empty() ? 0 : 7 * key.back())) & 63);
      std::uint32_t j = kept;
      if ((seen & bit) != 0) {
        j = 0;
        while (j < kept && key_of(j) != key) ++j;
      }
      seen |= bit;
      if (j < kept) {
        assign(members[j].value, members[i].value);
      } else {
        keep(i);
      }
    }
    return kept;
  }
  std::unordered_map<std::string_view, std::uint32_t> first_place;
  for (std::uint32_t i = 0; i < n; ++i) {
    auto [at, inserted] = first_place.try_emplace(key_of(i), kept);
    if (!inserted) {
      assign(members[at->second].value, members[i].value);
    } else {
      keep(i);
    }
  }
  return kept;
}

}  // namespace json_value_detail

JsonChunk take_kept_json_chunk(std::size_t min_size) {
  KeptChunks& kept = kept_chunks();
  for (std::size_t i = 0; i < kept.chunks.size(); ++i) {
    if (kept.chunks[i].size >= min_size) {
      JsonChunk chunk = std::move(kept.chunks[i]);
      kept.chunks.erase(kept.chunks.begin() + static_cast<std::ptrdiff_t>(i));
      kept.bytes -= chunk.size;
      return chunk;
    }
  }
  return {};
}

void keep_json_chunk(JsonChunk chunk) {
  KeptChunks& kept = kept_chunks();
  if (kept.bytes + chunk.size > kKeptChunkBudget) return;
  kept.bytes += chunk.size;
  kept.chunks.push_back(std::move(chunk));
}

JsonDocument::JsonDocument() : root_(&kNullValue) {}
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : storage_(std::move(other.storage_)), root_(std::exchange(other.root_, &kNullValue)) {}
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  storage_ = std::move(other.storage_);
  root_ = std::exchange(other.root_, &kNullValue);
  return *this;
}
JsonDocument::~JsonDocument() = default;

namespace {

Result<JsonDocument> parse_json_text_with(std::string_view text, std::size_t max_depth,
                                          JsonParseMemory memory) {
  if (text.size() > simdjson::SIMDJSON_MAXSIZE_BYTES) {
    return ErrorReport(fmt::format("invalid JSON text: longer than {} bytes",
                                   simdjson::SIMDJSON_MAXSIZE_BYTES));
  }
  std::optional<JsonDocument> document;
  if (memory == JsonParseMemory::KeptForThread && text.size() <= kReusedParserLimit) {
    thread_local SimdParser reused;
    document = parse_fast(reused, text, max_depth, memory);
  } else {
    SimdParser own;
    document = parse_fast(own, text, max_depth, memory);
  }
  if (document) return std::move(*document);
  return json_text_fallback::parse(text, max_depth, memory);
}

}  // namespace

Result<JsonDocument> parse_json_text(std::string_view text, std::size_t max_depth) {
  return parse_json_text_with(text, max_depth, JsonParseMemory::KeptForThread);
}

Result<JsonDocument> parse_json_text_released(std::string_view text, std::size_t max_depth) {
  return parse_json_text_with(text, max_depth, JsonParseMemory::Released);
}

}  // namespace npu::base
