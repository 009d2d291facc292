// The EDF compile of an LIR handed to compile as compiled IR, against the stand-in compiler found
// through this process's PATH: the result's tag and the statistics event. The road runs inside
// Python, which it asks for pending signals while the compiler runs, so the test embeds an
// interpreter.

#include "driver/compiled_ir_input.h"

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "base/trace.h"
#include "container/velmora_ir.h"

namespace npu::driver {
namespace {

TEST(CompiledIrInputTest, AnLirBecomesAnEdfWithTheCallsTagAndItsStatistics) {
  const pybind11::scoped_interpreter interpreter;
  ::setenv("PATH", NPU_STANDIN_BIN_DIR, 1);
  ::setenv("NPU_STANDIN_EDF_NODES", "3,2", 1);
  auto lir = container::VelmoraIR{container::Lir{}}.to_bytes();
  ASSERT_TRUE(lir.has_value()) << lir.error().message();
  CompileRequest request;
  request.dump_tag = "new";

  auto receiver = std::make_shared<base::CapturingTraceReceiver>();
  auto previous = base::set_trace_receiver(receiver);
  const CompiledGraph edf = compile_lir_capsule(request, std::nullopt, *lir);
  base::set_trace_receiver(previous);

  EXPECT_TRUE(edf.is_edf());
  EXPECT_EQ(edf.tag(), "new");
  std::vector<std::string> stats;
  for (const base::TraceEvent& event : receiver->events) {
    if (event.target == "velmora_compiler_python::compiler") stats.push_back(event.message);
  }
  EXPECT_EQ(stats, std::vector<std::string>{"Edf stats: cpu tasks: 2, npu_tasks: 3"});
}

}  // namespace
}  // namespace npu::driver
