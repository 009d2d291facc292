/*
 * Defines the display overloads that the header's macro declares; each appends the operation's
 * mnemonic, or the invalid marker for a value without a row.
 */
#include "ir/kernels/ve_ops.h"

namespace npu::ir {

void display(std::string& out, VeBinaryOp op) { out += mnemonic(op); }
void display(std::string& out, VeUnaryOp op) { out += mnemonic(op); }
void display(std::string& out, VeLocalReduceOp op) { out += mnemonic(op); }
void display(std::string& out, VeGlobalReduceOp op) { out += mnemonic(op); }
void display(std::string& out, VeCompareOp op) { out += mnemonic(op); }
void display(std::string& out, VeFmaOp op) { out += mnemonic(op); }

}  // namespace npu::ir
