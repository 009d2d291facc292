#pragma once
// The ways the stand-in compiler can answer, one knob value each (NPU_STANDIN_MODE). Each row:
// the mode, its knob text, whether the knob carries a number ("error:7") and which requests it
// bends. A mode that bends only one request kind answers the other kind normally, so a client's
// version query still passes when a compile failure is asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace npu::standin {

// Frame: every request the NPU_STANDIN_FAIL_ON knob selects. Compile / Version: that request
// kind only. Always: acts before the request is read, so on every run.
enum class ModeScope { Frame, Compile, Version, Always };

#define NPU_STANDIN_MODES(X)                                \
  X(Normal, "normal", false, Frame)                         \
  X(ErrorKind, "error", true, Compile)                      \
  X(ExitStatus, "exit", true, Frame)                        \
  X(KillSelf, "signal", true, Frame)                        \
  X(GarbageBefore, "garbage-before", false, Frame)          \
  X(ZeroAmongLeading, "zero-among-leading", false, Frame)   \
  X(CloseBeforeZero, "close-before-zero", false, Frame)     \
  X(CloseInLength, "close-in-length", false, Frame)         \
  X(CloseInBody, "close-in-body", false, Frame)             \
  X(EmptyBody, "empty-body", false, Frame)                  \
  X(NoResult, "no-result", false, Compile)                  \
  X(OutputThenError, "output-then-error", false, Compile)   \
  X(WrongWireType, "wrong-wire-type", false, Compile)       \
  X(NonUtf8Version, "non-utf8-version", false, Version)     \
  X(TruncatedVarint, "truncated-varint", false, Frame)      \
  X(DeepNesting, "deep-nesting", false, Frame)              \
  X(HugeLength, "huge-length", false, Frame)                \
  X(FloodBeforeRead, "flood-before-read", false, Always)    \
  X(FloodAfterResponse, "flood-after-response", false, Frame) \
  X(CloseUnread, "close-unread", false, Always)             \
  X(Echo, "echo", false, Compile)                           \
  X(RawCopy, "raw", false, Always)

enum class ModeKind {
#define NPU_STANDIN_MODE_ENUM(name, text, numbered, scope) name,
  NPU_STANDIN_MODES(NPU_STANDIN_MODE_ENUM)
#undef NPU_STANDIN_MODE_ENUM
};

struct Mode {
  ModeKind kind = ModeKind::Normal;
  std::uint32_t number = 0;  // the error kind, exit status or signal of a numbered mode
};

ModeScope scope_of(ModeKind kind);

// "name" or "name:number" for a numbered mode; nothing for any other text.
std::optional<Mode> parse_mode(std::string_view text);

// Every knob text, for the message of a bad knob.
std::string mode_names();

}  // namespace npu::standin
