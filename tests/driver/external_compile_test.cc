// The external road's EDF statistics event, against the stand-in compiler found through this
// process's PATH. The road runs inside Python, which its interrupt check asks for pending signals
// while the compiler runs, so the test embeds an interpreter.

#include "driver/external_compile.h"

#include <gtest/gtest.h>
#include <pybind11/embed.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "base/trace.h"
#include "container/velmora_ir.h"
#include "driver/call_interrupt.h"

namespace npu::driver {
namespace {

TEST(ExternalCompileTest, AnEdfResultReportsItsTaskCounts) {
  const pybind11::scoped_interpreter interpreter;
  ::setenv("PATH", NPU_STANDIN_BIN_DIR, 1);
  ::setenv("NPU_STANDIN_EDF_NODES", "2,1", 1);
  auto lir = container::VelmoraIR{container::Lir{}}.to_bytes();
  ASSERT_TRUE(lir.has_value()) << lir.error().message();

  auto receiver = std::make_shared<base::CapturingTraceReceiver>();
  auto previous = base::set_trace_receiver(receiver);
  const CallInterrupt interrupt;
  const CompiledGraph edf = compile_externally(
      ExternalCompileSettings{}, bridge::Model::from_bytes(*lir, bridge::ModelFormat::Lir), "t",
      interrupt.function());
  base::set_trace_receiver(previous);

  EXPECT_EQ(edf.npu_task_num(), 2u);
  EXPECT_EQ(edf.cpu_task_num(), 1u);
  EXPECT_EQ(edf.tag(), "t");
  std::vector<base::TraceEvent> stats;
  for (const base::TraceEvent& event : receiver->events) {
    if (event.target == "velmora_compiler_python::compiler") stats.push_back(event);
  }
  ASSERT_EQ(stats.size(), 1u);
  EXPECT_EQ(stats[0].level, base::TraceLevel::Info);
  EXPECT_EQ(stats[0].message, "Edf stats: cpu tasks: 1, npu_tasks: 2");
}

}  // namespace
}  // namespace npu::driver
