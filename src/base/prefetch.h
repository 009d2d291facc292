#pragma once
// Asking the processor to load an object's cache lines before they are used, for bulk passes
// that know which objects come next (a large graph does not fit in the caches).

#include <cstddef>

namespace npu::base {

template <class T>
void prefetch_object(const T& object) {
  constexpr std::size_t kCacheLine = 64;
  const char* bytes = reinterpret_cast<const char*>(&object);
  for (std::size_t at = 0; at < sizeof(T); at += kCacheLine) __builtin_prefetch(bytes + at);
}

}  // namespace npu::base
