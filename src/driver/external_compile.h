#pragma once
// The external road of compile and compile_from_path: the compiler builder filled from the call's
// arguments and dump directory, one compile or two (a DFG compiled to LIR, the LIR dumped, then
// compiled to EDF), the EDF statistics event, and the copy of the compiler's working files. Plain
// C++: the callers have converted every Python argument before.

#include <yaml-cpp/node/node.h>

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/interrupt.h"
#include "bridge/ir_kind.h"
#include "bridge/model.h"
#include "bridge/protocol.h"
#include "driver/compiled_graph.h"
#include "driver/dump_files.h"

namespace npu::driver {

struct ExternalCompileSettings {
  std::string target_npu;
  bridge::IrKind target_ir = bridge::IrKind::Edf;
  bool verbose = false;
  bool enable_cache = false;
  std::optional<YAML::Node> config;
  bool only_cpu_tasks = false;
  std::optional<std::uint64_t> experimental_lower_only_einsum_by_dpe;
  std::optional<DumpOptions> dump;
  bool dump_lir = true;
};

// Compiles `model`; with dumping, target edf and dump_lir a DFG model goes through LIR first
// and leaves "<tag>.lir". A refused compile raises RuntimeError "fail to compile: " with the
// bridge's text, and what happened (how the child ended, why its reply could not be read) as the
// report's cause; dump failures raise as dump_files.h says. Every stage's result must be of the
// level it asked for: another raises RuntimeError "unexpected IR" (an LIR asked for) or "compile
// to edf doesn't result in edf", with both levels as its cause. The result carries `tag`. While a
// child runs, `interrupt` (the call's CallInterrupt) is asked: its error (Ctrl-C's
// KeyboardInterrupt, "interrupted by SIGINT" off the main thread) ends the call as it is, the
// child and its process group killed, the child reaped, the working directory removed.
CompiledGraph compile_externally(const ExternalCompileSettings& settings, bridge::Model model,
                                 std::optional<std::string> tag,
                                 const bridge::InterruptCheck& interrupt);

// The compiler's answer to the version query; a refusal raises RuntimeError with the bridge's
// text, an interruption as compile_externally does.
bridge::protocol::GetVersionResponse compiler_version_or_raise();

// The INFO event "Edf stats: ..." of an EDF result; nothing for another level.
void report_edf_stats(const CompiledGraph& graph);

}  // namespace npu::driver
