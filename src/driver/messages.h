#pragma once
// Every text the compile driver emits ({} marks a value, formatted with fmt).

#include <string_view>

namespace npu::driver::messages {

inline constexpr std::string_view kInvalidTargetIr = "invalid target_ir: {}";
// The start of a long text a message quotes, then the text's length.
inline constexpr std::string_view kShownPrefix = "{}... ({} bytes)";
inline constexpr std::string_view kDumpOptions =
    "both dump_prefix and dump_path must be set together.";
inline constexpr std::string_view kConvertConfig = "fail to convert config: {}";
inline constexpr std::string_view kWriteConfig = "fail to write a config file: {}";
inline constexpr std::string_view kSkipPreprocess = "skip_preprocess requires skip_trace";
inline constexpr std::string_view kNotGraphModule =
    "model must be a torch.fx.GraphModule when skip_trace and skip_preprocess are set";
inline constexpr std::string_view kSerialize = "fail to serialize: {}";
inline constexpr std::string_view kDeserialize = "fail to deserialize: {}";
inline constexpr std::string_view kDumpDfg = "fail to dump out a dfg into {}: {}";
inline constexpr std::string_view kWriteDot = "fail to write a dot graph file: {}";
inline constexpr std::string_view kEmbeddedNul = "{}: embedded null byte";
// A system's error text, then the file it concerns.
inline constexpr std::string_view kWithPath = "{}: '{}'";
inline constexpr std::string_view kInputOffHost =
    "input {} is on the {} device, without host memory to read: parameters, buffers and inputs "
    "must be CPU tensors";
// The input's name and its layout without the "torch." ("sparse_coo", "_mkldnn").
inline constexpr std::string_view kInputNotStrided =
    "input {} has the {} layout, without strided memory to read: parameters, buffers and inputs "
    "must be strided CPU tensors";
// The warning for an input written in place that no output carries: its position among the
// graph's inputs (the flattened example tensors of a traced model), its placeholder.
inline constexpr std::string_view kInputWriteNotWrittenBack =
    "the model writes into input {} (`{}`) in place, and the compiled graph does not write it "
    "back: running it leaves that input as it was; return the written tensor from the model "
    "(as one more output) to keep what the write computes";

// The external compile and its dumps.
inline constexpr std::string_view kCompile = "fail to compile: {}";
// The cause of a compiler's refusal of a model already at the level asked for.
inline constexpr std::string_view kAlreadyAtLevel = "the model is already {}, the level asked for";
// A call off Python's main thread ended by a SIGINT while it waited.
inline constexpr std::string_view kInterruptedBySigint = "interrupted by SIGINT";
inline constexpr std::string_view kUnexpectedIr = "unexpected IR";
// The cause of the refusal of a result of another level, "unexpected IR" for an LIR asked for,
// "compile to edf doesn't result in edf" for an EDF.
inline constexpr std::string_view kLevelReturned = "the compiler was asked for {} and returned {}";
inline constexpr std::string_view kSerializeDfg = "fail to serialize dfg: {}";
inline constexpr std::string_view kDumpLir = "fail to dump out a lir into {}: {}";
inline constexpr std::string_view kCreateDirectory = "fail to create a directory: {}";
// Its cause: the directory's name pattern, and the variable that named the place, if any.
inline constexpr std::string_view kWorkingDirNamedBy =
    "the compiler's working directory '{}', in the temporary-file directory named by {}";
inline constexpr std::string_view kWorkingDirByDefault =
    "the compiler's working directory '{}', in the default temporary-file directory";
inline constexpr std::string_view kListWorkingDir = "fail to list the ir graphs: {}";
inline constexpr std::string_view kInvalidUtf8 = "invalid UTF-8 encoding";
inline constexpr std::string_view kCompilerTraceTarget = "velmora_compiler_python::compiler";
inline constexpr std::string_view kEdfStats = "Edf stats: cpu tasks: {}, npu_tasks: {}";

// compile_from_path and check_velmora_ir.
inline constexpr std::string_view kSourceFormat =
    "Only DFG and LIR are supported as the source format {}";
inline constexpr std::string_view kCannotCompile = "cannot compile {} -> {}";
// A dump tag holding "/", as given.
inline constexpr std::string_view kDumpTagPath =
    "dump_tag '{}' names a file outside dump_path: the tag is the dump files' name without "
    "'/'; choose the folder with dump_path";
// check_velmora_ir's level, as given.
inline constexpr std::string_view kUnknownIrLevel =
    "check_velmora_ir takes one of the IR levels dfg, ldfg, cdfg, gir, lir and edf (in any "
    "case), not '{}'";
// A model file whose bytes are no IR container: the path, then why.
inline constexpr std::string_view kModelFileNoContainer =
    "model file '{}' holds no IR container: {}";

// Models that are compiled IR already.
inline constexpr std::string_view kOnlyEdfForLir =
    "Only EDF is supported for compiler target for LIR";
inline constexpr std::string_view kOnlyLirBinary = "Only LIR is supported for binary input";
inline constexpr std::string_view kNotEdfResult = "compile to edf doesn't result in edf";

// The compiled-IR capsule.
inline constexpr std::string_view kCapsuleNameNul = "Capsule name contains a nul character";
inline constexpr std::string_view kNoExceptionSet = "attempted to fetch exception but none was set";
inline constexpr std::string_view kNotACapsule = "'{}' object cannot be converted to 'PyCapsule'";
inline constexpr std::string_view kCapsuleNameNull = "Capsule name is null";
inline constexpr std::string_view kUnexpectedCapsuleName = "Unexpected capsule name";
inline constexpr std::string_view kCapsuleUsed = "This capsule has been already used";
inline constexpr std::string_view kForeignRevision =
    "CompiledIr capsule was made with a different compiler version: expected {}, got {}";

}  // namespace npu::driver::messages
