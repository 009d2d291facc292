/*
 * Runs the import of one graph module as a straight chain of steps, where the first refusal
 * returns at once through NPU_TRY. The importer's graph and one mutable result are shared by the
 * later steps. The cluster check reads the result, the reordering takes it by reference to work on
 * it, and its graph is moved out last.
 */
#include "driver/import_dfg.h"

#include <utility>

#include "driver/input_write_warnings.h"
#include "torch_import/cluster/check_clusters.h"
#include "torch_import/cluster/refusal_context.h"
#include "torch_import/driver/fx_order.h"
#include "torch_import/driver/graph_importer.h"

namespace npu::driver {

base::Result<ir::Graph> import_dfg(const pybind11::handle& graph_module,
                                   bool ignore_compile_error,
                                   const std::optional<std::string>& training_module) {
  using namespace torch_import;
  const GraphImporter importer =
      NPU_TRY(GraphImporter::create(fx::PyRef::borrow(graph_module.ptr()), ignore_compile_error));
  ParameterCache cache;
  cache.mode = ParameterMode::Share;
  ImportResult result = NPU_TRY(importer.import_and_cluster(cache, false));
  // One line for both refusals: what training mode leaves on the host side.
  const std::optional<std::string> training_line =
      training_mode_context(importer.graph, result.unaccelerated, training_module);
  NPU_TRY(check_clusters(importer.graph, result.accelerated.size(), result.unaccelerated,
                         training_line));
  NPU_TRY(reorder_to_fx_order(importer.graph, result, training_line));
  NPU_TRY(warn_unreturned_input_writes(result.unreturned_input_writes));
  // The graph is a member of a local, which a return does not move implicitly; without std::move
  // it would be taken as an lvalue.
  return std::move(result.dfg);
}

}  // namespace npu::driver
