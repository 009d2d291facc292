// Writes the fuzz targets' seed inputs, made by the project's own writers, into
// <folder>/<target>/: fuzz_seeds <folder>. Each seed is laid out as its target reads it.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "aten/samples.h"
#include "base/json_writer.h"
#include "config/builtin_targets.h"
#include "config/config_yaml.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/tensor/tensor.h"
#include "isa/dma_descriptor.h"
#include "isa/dma_endpoint.h"
#include "isa/slice_address.h"
#include "isa/slice_bitmap.h"

namespace npu::fuzz {
namespace {

using ir_common::SymExpr;
using Op = ir_common::SymExprBinOp;

class SeedWriter {
 public:
  explicit SeedWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}

  void write(const std::string& target, const std::string& bytes) {
    const std::filesystem::path dir = folder_ / target;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / ("seed_" + std::to_string(count_++)), std::ios::binary) << bytes;
  }
  // A JSON record behind its selector byte.
  template <class T>
  void record(const std::string& target, char selector, const T& value) {
    write(target, std::string(1, selector) + base::to_json_string(value));
  }

 private:
  std::filesystem::path folder_;
  std::size_t count_ = 0;
};

SymExpr raw(Op op, SymExpr a, SymExpr b) { return SymExpr::raw_binop(op, std::move(a), std::move(b)); }

std::vector<SymExpr> sym_samples() {
  const SymExpr s0 = SymExpr::var("s0");
  const SymExpr s1 = SymExpr::var("s1");
  return {SymExpr::constant(-3),
          s0,
          raw(Op::Add, raw(Op::Add, SymExpr::constant(1), s0), raw(Op::Add, SymExpr::constant(-1), s1)),
          raw(Op::Mul, SymExpr::constant(2), raw(Op::Mul, SymExpr::constant(3), s0)),
          raw(Op::Mul, raw(Op::Add, s0, SymExpr::constant(2)), raw(Op::Add, s1, s0))};
}

void write_seeds(SeedWriter& seeds) {
  const std::vector<SymExpr> syms = sym_samples();
  for (const SymExpr& e : syms) seeds.record("json_records", 0, e);
  ir_common::TensorSource two_uids{ir_common::tensor_source::Some{
      {ir_common::TensorUid{ir_common::tensor_uid::PyTorch{"a", 0}},
       ir_common::TensorUid{ir_common::tensor_uid::PyTorch{"b", 1}}}}};
  seeds.record("json_records", 1, two_uids);
  seeds.record("json_records", 4, ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0, 7, 255}));
  for (const aten::Aten& op : aten::aten_samples()) seeds.record("json_records", 5, op);

  for (const auto& target : config::builtin_target_texts()) {
    seeds.write("yaml_config", std::string(target.text));
    if (const config::Config* c = config::from_npu_id(target.name))
      seeds.write("yaml_config", config::config_to_yaml(*c));
  }

  for (const SymExpr& a : syms)
    for (const SymExpr& b : syms) seeds.write("sym_expr", base::to_json_string(std::pair(a, b)));

  seeds.write("buffer_dump", std::string("2\0", 2) + std::string(70, '\x7f'));

  seeds.record("isa_values", 0, isa::TensorDmaDescriptor{});
  seeds.record("isa_values", 1, isa::DmaEndpoint{});
  seeds.record("isa_values", 2, isa::SliceBitmap{});
  seeds.record("isa_values", 3, isa::SliceAddress{});

  seeds.write("graph_logger", std::string("DFG\0a<b>&c\nd", 12));
}

}  // namespace
}  // namespace npu::fuzz

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <folder>\n");
    return 2;
  }
  npu::fuzz::SeedWriter seeds(argv[1]);
  npu::fuzz::write_seeds(seeds);
  return 0;
}
