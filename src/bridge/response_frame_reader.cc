#include "bridge/response_frame_reader.h"

#include <algorithm>
#include <string>

namespace npu::bridge {

base::Result<void, IoError> ResponseFrameReader::feed(const std::uint8_t* bytes,
                                                      std::size_t count) {
  std::size_t at = 0;
  while (at < count && state_ != State::Done) {
    switch (state_) {
      case State::Scanning:
        if (bytes[at++] == 0) {
          state_ = State::Length;
          length_bytes_ = 1;
        }
        break;
      case State::Length:
        length_ = (length_ << 8) | bytes[at++];
        if (++length_bytes_ == 8) {
          if (length_ > kMaxResponseLength) {
            return IoError::with_message(std::errc::value_too_large,
                                         "the compiler announced a response of " +
                                             std::to_string(length_) +
                                             " bytes, more than the 4 GiB accepted");
          }
          state_ = length_ == 0 ? State::Done : State::Body;
        }
        break;
      case State::Body: {
        std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(count - at, length_ - body_.size()));
        std::span<std::uint8_t> space = body_space(take);
        std::copy_n(bytes + at, take, space.data());
        at += take;
        if (body_.size() == length_) state_ = State::Done;
        break;
      }
      case State::Done:
        break;
    }
  }
  return {};
}

std::span<std::uint8_t> ResponseFrameReader::body_space(std::size_t wanted) {
  const std::size_t filled = body_.size();
  const std::size_t room =
      static_cast<std::size_t>(std::min<std::uint64_t>(wanted, length_ - filled));
  if (filled + room > body_.capacity()) {
    // Growing fourfold keeps the copies of earlier bytes to a third of the body; untouched
    // capacity costs no memory until bytes arrive. Once a fourfold body would be a quarter of
    // the announced length, the whole length is taken: no later copy, and none of more than a
    // quarter of the body, so growing never holds the body about twice.
    std::uint64_t grown = std::max<std::uint64_t>(std::uint64_t{body_.capacity()} * 4,
                                                  filled + std::max(room, kExchangeReadChunk));
    if (grown >= length_ / 4) grown = length_;
    body_.reserve(static_cast<std::size_t>(grown));
  }
  body_.resize(filled + room);
  return {body_.data() + filled, room};
}

void ResponseFrameReader::commit(std::size_t offered, std::size_t used) {
  body_.resize(body_.size() - (offered - used));
  if (body_.size() == length_) state_ = State::Done;
}

}  // namespace npu::bridge
