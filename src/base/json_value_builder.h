#pragma once
// Lays a parsed tree out as the values of a JsonDocument, for the two parsers of
// parse_json_text (json_value.cc, json_text_fallback.cc); nothing outside them (and their test)
// includes this.
//
// A Source describes the parser's tree: its node type and how to read a node's kind, scalar,
// elements and members. The walk keeps its own stack (no recursion, whatever the depth),
// places each container's children side by side, copies every string into the document and
// keeps the first place and the last value of a key written twice.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/json_value.h"

namespace npu::base {

// Whether a document's chunks come from and go back to the thread's kept ones, or are its own
// and freed with it.
enum class JsonParseMemory : std::uint8_t { KeptForThread, Released };

// A block of memory the documents of one thread pass on to each other: a freed document's
// chunks serve the next parse, whose values then land on pages already mapped and warm.
struct JsonChunk {
  std::unique_ptr<std::byte[]> bytes;
  std::size_t size = 0;
};
// A kept chunk of at least `min_size` bytes, or an empty one.
JsonChunk take_kept_json_chunk(std::size_t min_size);
// Keeps the chunk for the thread's next parse, within a fixed budget; frees it otherwise.
void keep_json_chunk(JsonChunk chunk);

// Bump allocation in chunks that never move, so values may point at each other. Chunks come
// from and go back to the thread's kept ones, unless the memory is to be released.
class JsonArena {
 public:
  JsonArena(std::size_t first_chunk, JsonParseMemory memory)
      : next_chunk_(std::max<std::size_t>(first_chunk, 4096)), memory_(memory) {}
  JsonArena(const JsonArena&) = delete;
  JsonArena& operator=(const JsonArena&) = delete;
  ~JsonArena() {
    if (memory_ == JsonParseMemory::Released) return;
    for (JsonChunk& chunk : chunks_) keep_json_chunk(std::move(chunk));
  }

  template <class T>
  T* make_array(std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    void* p = allocate(n * sizeof(T), alignof(T));
    T* items = static_cast<T*>(p);
    for (std::size_t i = 0; i < n; ++i) new (items + i) T();
    return items;
  }
  // Room for n values of T, constructed by the caller before use.
  template <class T>
  T* raw_array(std::size_t n) {
    static_assert(std::is_trivially_destructible_v<T>);
    return static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
  }
  // Makes the first chunk hold `bytes`, when called before anything is allocated.
  void expect(std::size_t bytes) {
    if (chunks_.empty()) next_chunk_ = std::max(next_chunk_, bytes);
  }
  // Room for n bytes, uninitialised.
  char* bytes(std::size_t n) { return static_cast<char*>(allocate(n, 1)); }
  const char* copy(std::string_view text) {
    if (text.empty()) return "";
    auto* p = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(p, text.data(), text.size());
    return p;
  }

 private:
  void* allocate(std::size_t bytes, std::size_t align) {
    std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    if (left_ < bytes + pad) {
      std::size_t size = std::max(bytes + align, next_chunk_);
      JsonChunk chunk;
      if (memory_ == JsonParseMemory::KeptForThread) chunk = take_kept_json_chunk(size);
      if (chunk.bytes == nullptr) {
        // Default-initialised bytes: pages of a large chunk are touched only when used.
        chunk.bytes.reset(new std::byte[size]);
        chunk.size = size;
      }
      next_ = chunk.bytes.get();
      left_ = chunk.size;
      chunks_.push_back(std::move(chunk));
      next_chunk_ = std::min<std::size_t>(size * 2, std::size_t{1} << 30);
      pad = (align - reinterpret_cast<std::uintptr_t>(next_) % align) % align;
    }
    std::byte* p = next_ + pad;
    next_ = p + bytes;
    left_ -= bytes + pad;
    return p;
  }

  std::vector<JsonChunk> chunks_;
  std::byte* next_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_chunk_;
  JsonParseMemory memory_;
};

struct JsonDocument::Storage {
  Storage(std::size_t first_chunk, JsonParseMemory memory) : arena(first_chunk, memory) {}
  JsonArena arena;
};

namespace json_value_detail {

class Builder {
 public:
  // `text_size` sizes the first chunk of the document's storage: room for the values of most
  // texts, its untouched pages costing nothing.
  Builder(std::size_t text_size, std::size_t max_depth, JsonParseMemory memory)
      : storage_(std::make_unique<JsonDocument::Storage>(text_size * 5, memory)),
        text_size_(text_size),
        max_depth_(max_depth) {}

  // The document from simdjson's tape (json_value.cc); nullopt when arrays and objects nest
  // deeper than max_depth.
  std::optional<JsonDocument> build_from_tape(const std::uint64_t* tape,
                                              const std::uint8_t* strings);

  // The document, or nullopt when arrays and objects nest deeper than max_depth.
  template <class Source>
  std::optional<JsonDocument> build(const typename Source::Node& root) {
    using Node = typename Source::Node;
    JsonArena& arena = storage_->arena;
    JsonValue* root_value = arena.make_array<JsonValue>(1);
    struct Pending {
      Node node;
      JsonValue* value;
      std::size_t depth;
    };
    std::vector<Pending> stack{{root, root_value, 0}};
    std::vector<std::pair<std::string_view, Node>> members;
    std::unordered_map<std::string_view, std::size_t> first_place;
    while (!stack.empty()) {
      Pending item = std::move(stack.back());
      stack.pop_back();
      JsonValue& out = *item.value;
      out.kind_ = Source::kind(item.node);
      switch (out.kind_) {
        case JsonValue::Kind::Null: break;
        case JsonValue::Kind::Bool: out.data_.boolean = Source::boolean(item.node); break;
        case JsonValue::Kind::Unsigned:
          out.data_.unsigned_number = Source::unsigned_number(item.node);
          break;
        case JsonValue::Kind::Negative:
          out.data_.negative_number = Source::negative_number(item.node);
          break;
        case JsonValue::Kind::Float: out.data_.float_number = Source::float_number(item.node); break;
        case JsonValue::Kind::String: {
          std::string_view text = Source::string(item.node);
          out.data_.chars = arena.copy(text);
          out.size_ = static_cast<std::uint32_t>(text.size());
          break;
        }
        case JsonValue::Kind::Array: {
          if (item.depth + 1 > max_depth_) return std::nullopt;
          const std::size_t first = stack.size();
          Source::for_each_element(item.node, [&](const Node& element) {
            stack.push_back({element, nullptr, item.depth + 1});
          });
          const std::size_t n = stack.size() - first;
          JsonValue* elements = arena.make_array<JsonValue>(n);
          for (std::size_t i = 0; i < n; ++i) stack[first + i].value = elements + i;
          // Popped in text order, so that children sit near their parents.
          std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
          out.data_.elements = elements;
          out.size_ = static_cast<std::uint32_t>(n);
          break;
        }
        case JsonValue::Kind::Object: {
          if (item.depth + 1 > max_depth_) return std::nullopt;
          members.clear();
          Source::for_each_member(item.node, [&](std::string_view key, const Node& value) {
            members.emplace_back(key, value);
          });
          keep_last_of_repeated_keys(members, first_place);
          JsonMember* block = arena.make_array<JsonMember>(members.size());
          for (std::size_t i = members.size(); i-- > 0;) {
            block[i].key = std::string_view(arena.copy(members[i].first), members[i].first.size());
            stack.push_back({members[i].second, &block[i].value, item.depth + 1});
          }
          out.data_.members = block;
          out.size_ = static_cast<std::uint32_t>(members.size());
          break;
        }
      }
    }
    return finish(root_value);
  }

 private:
  // A key met again gives its value to its first place and is dropped.
  template <class Node>
  static void keep_last_of_repeated_keys(std::vector<std::pair<std::string_view, Node>>& members,
                                         std::unordered_map<std::string_view, std::size_t>& seen) {
    constexpr std::size_t kScanLimit = 16;
    std::size_t kept = 0;
    if (members.size() <= kScanLimit) {
      for (std::size_t i = 0; i < members.size(); ++i) {
        std::size_t j = 0;
        while (j < kept && members[j].first != members[i].first) ++j;
        if (j < kept) {
          members[j].second = std::move(members[i].second);
        } else {
          members[kept++] = std::move(members[i]);
        }
      }
    } else {
      seen.clear();
      for (std::size_t i = 0; i < members.size(); ++i) {
        auto [at, inserted] = seen.try_emplace(members[i].first, kept);
        if (!inserted) {
          members[at->second].second = std::move(members[i].second);
        } else {
          members[kept++] = std::move(members[i]);
        }
      }
    }
    members.erase(members.begin() + static_cast<std::ptrdiff_t>(kept), members.end());
  }

  // The same rule on a laid-out object whose keys point into `copy`, whose bytes are still only
  // at `original`: returns how many members stay.
  static std::uint32_t keep_last_of_repeated_keys(JsonMember* members, std::uint32_t n,
                                                  const char* copy, const char* original);
  static void assign(JsonValue& to, const JsonValue& from) {
    to.kind_ = from.kind_;
    to.size_ = from.size_;
    to.data_ = from.data_;
  }
  JsonDocument finish(const JsonValue* root) {
    JsonDocument document;
    document.storage_ = std::move(storage_);
    document.root_ = root;
    return document;
  }

  std::unique_ptr<JsonDocument::Storage> storage_;
  std::size_t text_size_;
  std::size_t max_depth_;
};

}  // namespace json_value_detail
}  // namespace npu::base
