/*
 * Derives a transformer's default name from its debug text, which the subclass writes in fmt.
 */
#include "preprocess/transform/graph_transformer.h"

namespace npu::preprocess {

std::string GraphTransformer::name() const { return base::debug_string(*this); }

void debug_fmt(base::DebugFormatter& f, const GraphTransformer& transformer) {
  transformer.fmt(f);
}

}  // namespace npu::preprocess
