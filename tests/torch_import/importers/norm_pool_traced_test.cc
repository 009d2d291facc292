// The pooling, padding, col2im, reduction, sorting, gather and scatter importers on graphs that
// the stand-in tracer makes from small models: each node imports to the operator its call
// means, over the tensors of its node arguments and all of its own outputs, and the operator's
// shape inference gives back the traced sizes of every output. The pools of F.max_pool2d(x, 2)
// and F.avg_pool2d(x, 2) arrive without a stride.
#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "tests/fx/fx_python.h"
#include "tests/torch_import/importers/importer_fixtures.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/tensor_arguments.h"
#include "torch_import/tensors/populate.h"

namespace py = pybind11;

namespace npu::torch_import {
namespace {

namespace op = aten::op;
using NtInts = std::vector<std::int64_t>;

class TracedNormPoolTest : public testing::TracedImportTest {};

// The common calls: the tracer drops the pools' default stride, and the kernel stands in.
TEST_F(TracedNormPoolTest, PoolsWithoutAStrideAndSoftmax) {
  expect_traced_imports(R"PY(
class M(torch.nn.Module):
    def forward(self, x):
        return F.max_pool2d(x, 2), F.avg_pool2d(x, 2), torch.softmax(x, -1)
)PY",
                        "[torch.randn(1, 3, 8, 6)]",
                        {
                            {"max_pool2d_with_indices",
                             op::MaxPool2dWithIndices{{2, 2}, {2, 2}, {0, 0}, {1, 1}, false}, 2},
                            {"avg_pool2d",
                             op::AvgPool2d{{2, 2}, {2, 2}, {0, 0}, false, true, std::nullopt}},
                            {"_softmax", op::Softmax{-1, false}},
                        });
}

// An average pool that sets a later flag records its stride as the empty list, kept as given.
TEST_F(TracedNormPoolTest, PoolsPaddingAndCol2im) {
  expect_traced_imports(R"PY(
class M(torch.nn.Module):
    def forward(self, x, c, v):
        a = F.max_pool2d(x, 3, 2, 1)
        b = F.avg_pool2d(x, 3, 2, 1, ceil_mode=True, count_include_pad=False, divisor_override=2)
        d = F.avg_pool2d(x, 2, count_include_pad=False)
        e = F.adaptive_avg_pool2d(x, (2, 3))
        f = F.pad(x, (1, 2, 0, 1), mode="reflect")
        g = F.pad(x, (1, 1, 2, 2), mode="replicate")
        h = F.max_pool3d(v, 2)
        k = F.avg_pool3d(v, (1, 2, 2))
        return a, b, d, e, f, g, h, k, F.fold(c, (4, 4), 2, stride=2)
)PY",
                        "[torch.randn(1, 3, 9, 8), torch.randn(1, 12, 4), torch.randn(1, 2, 4, 6, 6)]",
                        {
                            {"max_pool2d_with_indices",
                             op::MaxPool2dWithIndices{{3, 3}, {2, 2}, {1, 1}, {1, 1}, false}, 2},
                            {"avg_pool2d", op::AvgPool2d{{3, 3}, {2, 2}, {1, 1}, true, false, 2}},
                            {"avg_pool2d_1",
                             op::AvgPool2d{{2, 2}, {}, {0, 0}, false, false, std::nullopt}},
                            {"_adaptive_avg_pool2d", op::AdaptiveAvgPool2d{{2, 3}}},
                            {"reflection_pad2d", op::ReflectionPad2d{{1, 2, 0, 1}}},
                            {"replication_pad2d", op::ReplicationPad2d{{1, 1, 2, 2}}},
                            {"max_pool3d_with_indices",
                             op::MaxPool3dWithIndices{{2, 2, 2}, {2, 2, 2}, {0, 0, 0}, {1, 1, 1},
                                                      false},
                             2},
                            {"avg_pool3d", op::AvgPool3d{{1, 2, 2}, {1, 2, 2}, {0, 0, 0}, false,
                                                         true, std::nullopt}},
                            {"col2im", op::Col2im{{4, 4}, {2, 2}, {1, 1}, {0, 0}, {2, 2}}},
                        });
}

// scatter_reduce's reduction arrives as a Python str.
TEST_F(TracedNormPoolTest, ReductionsSortingGathersAndScatters) {
  expect_traced_imports(R"PY(
class M(torch.nn.Module):
    def forward(self, x, i, s, j):
        values, indices = torch.sort(x, 1, descending=True)
        top, top_indices = torch.topk(x, 2, largest=False)
        var, mean = torch.var_mean(x, 1, correction=0)
        return (values, indices, top, top_indices, x.sum((1, 2)), x.var(1, keepdim=True), var, mean,
                x.prod(2),
                torch.scatter_reduce(s, 1, i, s, reduce="sum"), torch.gather(s, 1, i),
                torch.index_select(s, 0, j), s.scatter(0, i, s), s.scatter_add(1, i, s),
                s.scatter(1, i, 2.5))
)PY",
                        "[torch.randn(2, 3, 4), torch.tensor([[0, 1], [1, 0]]), torch.randn(2, 2),"
                        " torch.tensor([1, 0, 1])]",
                        {
                            {"sort", op::Sort{1, true}, 2},
                            {"topk", op::Topk{2, -1, false, true}, 2},
                            {"var_mean",
                             op::VarMeanCorrection{NtInts{1}, aten::Scalar::of_int(0), false}, 2},
                            {"sum_1", op::SumDimIntList{NtInts{1, 2}, false, std::nullopt}},
                            {"var", op::VarCorrection{NtInts{1}, aten::Scalar::of_int(1), true}},
                            {"prod", op::ProdDimInt{2, false, std::nullopt}},
                            {"scatter_reduce", op::ScatterReduceTwo{1, "sum", true}},
                            {"gather", op::Gather{1, false}},
                            {"index_select", op::IndexSelect{0}},
                            {"scatter", op::ScatterSrc{0}},
                            {"scatter_add", op::ScatterAdd{1}},
                            {"scatter_1", op::ScatterValue{1, aten::Scalar::of_float(2.5)}},
                        });
}

}  // namespace
}  // namespace npu::torch_import
