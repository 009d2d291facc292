#pragma once
// The ways the stand-in compiler can answer, one knob value each (NPU_STANDIN_MODE). Each row:
// the mode, its knob text, the largest number its knob carries ("error:7"; 0 for a mode without
// a number) and which requests it bends. A mode that bends only one request kind answers the other kind normally, so a client's
// version query still passes when a compile failure is asked for.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace npu::standin {

// Frame: every request the NPU_STANDIN_FAIL_ON knob selects. Compile / Version: that request
// kind only. Always: acts before the request is read, so on every run.
enum class ModeScope { Frame, Compile, Version, Always };

#define NPU_STANDIN_MODES(X)                                  \
  X(Normal, "normal", 0, Frame)                               \
  X(ErrorKind, "error", 2147483647, Compile)                  \
  X(ExitStatus, "exit", 255, Frame)                           \
  X(KillSelf, "signal", 64, Frame)                            \
  X(GarbageBefore, "garbage-before", 0, Frame)                \
  X(ZeroAmongLeading, "zero-among-leading", 0, Frame)         \
  X(CloseBeforeZero, "close-before-zero", 0, Frame)           \
  X(CloseInLength, "close-in-length", 0, Frame)               \
  X(CloseInBody, "close-in-body", 0, Frame)                   \
  X(EmptyBody, "empty-body", 0, Frame)                        \
  X(NoResult, "no-result", 0, Compile)                        \
  X(OutputThenError, "output-then-error", 0, Compile)         \
  X(WrongWireType, "wrong-wire-type", 0, Compile)             \
  X(NonUtf8Version, "non-utf8-version", 0, Version)           \
  X(TruncatedVarint, "truncated-varint", 0, Frame)            \
  X(DeepNesting, "deep-nesting", 0, Frame)                    \
  X(HugeLength, "huge-length", 0, Frame)                      \
  X(FloodBeforeRead, "flood-before-read", 0, Always)          \
  X(FloodAfterResponse, "flood-after-response", 0, Frame)     \
  X(CloseUnread, "close-unread", 0, Always)                   \
  X(Echo, "echo", 0, Compile)                                 \
  X(RawCopy, "raw", 0, Always)

enum class ModeKind {
#define NPU_STANDIN_MODE_ENUM(name, text, max_number, scope) name,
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
