#pragma once
// The stub classes that open the DFG text: one empty class for every name the text uses that no
// Python module defines (tensor kinds, shape kinds, element-type short names, operator call
// names, AxisIndex and the parameter type Input), so that the text passes a linter.

#include <set>
#include <string>

namespace npu::ir {

struct Graph;

// Ordered bytewise (upper-case letters before lower-case ones), without duplicates. "Input" is
// never in it: it is always written, last.
using ClassNameSet = std::set<std::string>;

// Adds the names the graph's text uses, the graphs nested in its SubGraph operators included:
// "AxisIndex" for a quantised tensor; for a tensor with data "BufferedTensor", its shape kind's
// name and its element type's short name; every operator's call name. Nested graphs are walked
// with a work list, not by recursion.
void collect_class_names(const Graph& graph, ClassNameSet& names);
// The comment line, "class <name>:" with a "pass" line for each name and then Input, and a
// blank line.
void print_boilerplate_classes(std::string& out, const ClassNameSet& names);

}  // namespace npu::ir
