// Writes the fuzz targets' seed inputs, made by the project's own writers and taken from the
// test fixtures, into <folder>/<target>/: fuzz_seeds <folder>. Each seed is laid out as its
// target reads it.

#include <cstdio>
#include <vector>

#include "aten/samples.h"
#include "config/builtin_targets.h"
#include "config/config_yaml.h"
#include "ir_common/symbolic/sym_expr.h"
#include "ir_common/tensor/buffer.h"
#include "ir_common/tensor/tensor.h"
#include "isa/dma_descriptor.h"
#include "isa/dma_endpoint.h"
#include "isa/slice_address.h"
#include "isa/slice_bitmap.h"
#include "tests/fuzz/seed_writer.h"

namespace npu::fuzz {
namespace {

using ir_common::SymExpr;
using Op = ir_common::SymExprBinOp;

// Goes through raw_binop rather than an operator, so that the sample trees below keep the nesting
// they are written with. The operands are taken by value and moved into the new node.
SymExpr raw(Op op, SymExpr a, SymExpr b) { return SymExpr::raw_binop(op, std::move(a), std::move(b)); }

// The sizes shared by the json_records and sym_expr seeds: a negative constant, a bare variable,
// and three trees that leave normalising something to do. In the third the constants 1 and -1
// cancel, in the fourth 2 * (3 * s0) folds to 6 * s0, and the last is a product of two sums.
std::vector<SymExpr> sym_samples() {
  const SymExpr s0 = SymExpr::var("s0");
  const SymExpr s1 = SymExpr::var("s1");
  return {SymExpr::constant(-3),
          s0,
          raw(Op::Add, raw(Op::Add, SymExpr::constant(1), s0), raw(Op::Add, SymExpr::constant(-1), s1)),
          raw(Op::Mul, SymExpr::constant(2), raw(Op::Mul, SymExpr::constant(3), s0)),
          raw(Op::Mul, raw(Op::Add, s0, SymExpr::constant(2)), raw(Op::Add, s1, s0))};
}

// SeedWriter numbers the files with one counter for all targets, so adding or moving a call here
// renames each later seed.
void write_seeds(SeedWriter& seeds) {
  const std::vector<SymExpr> syms = sym_samples();
  for (const SymExpr& e : syms) seeds.record("json_records", 0, e);
  ir_common::TensorSource two_uids{ir_common::tensor_source::Some{
      {ir_common::TensorUid{ir_common::tensor_uid::PyTorch{"a", 0}},
       ir_common::TensorUid{ir_common::tensor_uid::PyTorch{"b", 1}}}}};
  seeds.record("json_records", 1, two_uids);
  // The bytes include both ends of the 8-bit range, 0 and 255.
  seeds.record("json_records", 4, ir_common::Buffer::from_vec(std::vector<std::uint8_t>{0, 7, 255}));
  for (const aten::Aten& op : aten::aten_samples()) seeds.record("json_records", 5, op);

  for (const auto& target : config::builtin_target_texts()) {
    seeds.write("yaml_config", std::string(target.text));
    // A target name without a configuration gives a null pointer and adds only its text. Where the
    // rewritten YAML equals the built-in text, the writer drops it as a duplicate.
    if (const config::Config* c = config::from_npu_id(target.name))
      seeds.write("yaml_config", config::config_to_yaml(*c));
  }

  // Five samples give 25 ordered pairs, each size also paired with itself. A pair is written as
  // the array of two that the sym_expr target reads.
  for (const SymExpr& a : syms)
    for (const SymExpr& b : syms) seeds.write("sym_expr", base::to_json_string(std::pair(a, b)));

  // The explicit length keeps the zero byte after the 2; the seed is 2 + 70 = 72 bytes long.
  seeds.write("buffer_dump", std::string("2\0", 2) + std::string(70, '\x7f'));

  seeds.record("isa_values", 0, isa::TensorDmaDescriptor{});
  seeds.record("isa_values", 1, isa::DmaEndpoint{});
  seeds.record("isa_values", 2, isa::SliceBitmap{});
  seeds.record("isa_values", 3, isa::SliceAddress{});

  // The 12 counts the embedded zero byte. Without it the string would end after DFG.
  seeds.write("graph_logger", std::string("DFG\0a<b>&c\nd", 12));

  write_ir_seeds(seeds);
  write_bridge_seeds(seeds);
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
