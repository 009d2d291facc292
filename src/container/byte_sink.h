#pragma once
// Where the container writer puts its bytes, piece by piece in order: memory sized beforehand,
// a vector that grows, or a file written as the pieces come. Tensor data is handed over as one
// piece per buffer, so each buffer is copied exactly once, straight to its destination.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace npu::container {

class ByteSink {
 public:
  // Appends the bytes; a sink that cannot take them (a failed file write) returns an error.
  virtual base::Status write(std::span<const std::uint8_t> bytes) = 0;

 protected:
  ~ByteSink() = default;
};

// Fills memory of a size known beforehand from its front. Writing past its end stops the call
// (the writer computed the size wrongly).
class SpanSink final : public ByteSink {
 public:
  explicit SpanSink(std::span<std::uint8_t> out) : rest_(out) {}
  base::Status write(std::span<const std::uint8_t> bytes) override;
  // The bytes not written yet.
  std::size_t remaining() const { return rest_.size(); }

 private:
  std::span<std::uint8_t> rest_;
};

// Appends to a vector; the caller reserves room beforehand.
class VectorSink final : public ByteSink {
 public:
  explicit VectorSink(std::vector<std::uint8_t>& out) : out_(&out) {}
  base::Status write(std::span<const std::uint8_t> bytes) override {
    out_->insert(out_->end(), bytes.begin(), bytes.end());
    return {};
  }

 private:
  std::vector<std::uint8_t>* out_;
};

}  // namespace npu::container
