// The cluster of a logged graph. The graph's tensors and operators are drawn by the DFG's
// graphviz writer, which plugs in here; until then a cluster carries its title alone, so a log
// still shows which steps changed the graph, in order.

#include "preprocess/transform/dfg_cluster.h"

#include <fmt/format.h>

#include "utils/graphviz.h"

namespace npu::preprocess {

void write_dfg_cluster(const ir::Graph& /*graph*/, std::string& text, std::string_view id,
                       std::string_view title) {
  fmt::format_to(std::back_inserter(text), "subgraph cluster_{} {{\nlabel=<{}>;\n}}\n", id,
                 utils::escape_html(title));
}

}  // namespace npu::preprocess
