#pragma once
// The texts users read from the compiler bridge client: the display texts of its errors and the
// stops of its vocabulary.

#include <string_view>

namespace npu::bridge::messages {

inline constexpr std::string_view kNotFound = "velmora-compiler not found";
inline constexpr std::string_view kNonUtf8Config =
    "Every string in the configuration should be UTF-8";
inline constexpr std::string_view kYaml = "Failed to parse a YAML compiler config, {}";
// Decode and InvalidResponse share it; only Decode carries the decoder's reason, never shown.
inline constexpr std::string_view kUndecodable = "Failed to decode the compiler response";
inline constexpr std::string_view kIncompatible =
    "Incompatible Compiler: {} required, but {} found.";
inline constexpr std::string_view kInvalidVersion = "invalid compiler version: {}";
inline constexpr std::string_view kUnsupportedTarget =
    "not yet implemented: Not supported target ir: {}";

// The exchange: its own io failures, and the causes that say how the child ended.
inline constexpr std::string_view kOutputEnded =
    "the compiler's output ended before its response was complete";
inline constexpr std::string_view kWriteAcceptedNothing = "failed to write whole buffer";
inline constexpr std::string_view kExitedWithStatus = "the compiler exited with status {}";
inline constexpr std::string_view kEndedBySignal = "the compiler was ended by signal {} ({})";
inline constexpr std::string_view kStoppedBySignal = "the compiler was stopped by signal {} ({})";
inline constexpr std::string_view kUnknownSignal = "an unknown signal";
inline constexpr std::string_view kStillRunning =
    "the compiler was still running {} ms after the failure and was killed";
// A WARN event of the api target: the answer is taken all the same.
inline constexpr std::string_view kNoExitAfterAnswer =
    "the compiler did not exit within {} ms of its complete response and was killed";
inline constexpr std::string_view kOutlivedKill =
    "the compiler (process {}) had not ended {} ms after it was killed and was given up";
inline constexpr std::string_view kSigchldIgnored =
    "SIGCHLD is ignored in this process, so the compiler's end cannot be waited for: set it back "
    "to its default (SIG_DFL) before compiling";
// The causes of a failed start, and of a child whose end someone else took.
inline constexpr std::string_view kPipesNotMade = "the compiler's pipes could not be made";
inline constexpr std::string_view kNotStarted = "the compiler ({}) could not be started";
inline constexpr std::string_view kOpenFilesLimit =
    "this process has as many files open as its limit allows (ulimit -n): close some, or raise "
    "the limit";
inline constexpr std::string_view kSystemFilesLimit =
    "the system has as many files open as its limit allows (fs.file-max)";
inline constexpr std::string_view kProcessLimit =
    "the limit of processes is reached (ulimit -u of this user, or pids.max of its control "
    "group): end some, or raise the limit";
inline constexpr std::string_view kReapedElsewhere =
    "something else in this process waited for the compiler and took its exit status, as a "
    "SIGCHLD handler that waits for any child does: wait there only for your own children "
    "(waitpid with their ids)";
inline constexpr std::string_view kNoResult =
    "the compile response holds neither an error kind nor an output";

// Stops of the required-versions table, each followed by ": " and the parser's reason.
inline constexpr std::string_view kInvalidRtRange = "invalid RT version";
inline constexpr std::string_view kInvalidFirmwareRange = "invalid FIRMWARE version";
inline constexpr std::string_view kInvalidDriverRange = "invalid DRIVER version";
inline constexpr std::string_view kInvalidToolchainRange = "invalid TOOLCHAIN version";
inline constexpr std::string_view kNoRequiredVersions = "No required versions found";

inline constexpr std::string_view kIrKindNotFound = "Matching variant not found";
inline constexpr std::string_view kUnreachable = "internal error: entered unreachable code";
inline constexpr std::string_view kLevelHandledBefore =
    "internal error: entered unreachable code: {} must be handled before here";

// Model files refused on what they are.
inline constexpr std::string_view kNotARegularFile = "not a regular file";
inline constexpr std::string_view kShrankWhileRead = "the file became shorter while it was read";

// The compile request driver: its trace output and its stops.
inline constexpr std::string_view kApiTraceTarget = "velmora_compiler::api";
inline constexpr std::string_view kDeserializeFailed = "failed to deserialize VelmoraIR: {}";
inline constexpr std::string_view kNotARuntimeLevel =
    "the compiler returned a {} container, which is not a runtime IR";
inline constexpr std::string_view kTelemetryTarget = "telemetry";
inline constexpr std::string_view kCompilerSpan = "Compiler";
inline constexpr std::string_view kCompilerSpanCategory = "velmora-compiler";
inline constexpr std::string_view kMultipleModels =
    "{} doesn't support multiple models in a single request";
inline constexpr std::string_view kPathNotUtf8 = "path is not encoded in UTF-8";

}  // namespace npu::bridge::messages
