// The check that compile's example inputs are strided CPU tensors, on real torch tensors in an
// embedded interpreter: the refusal names the first input that is not, at any depth of the lists
// and dicts holding it, by its device or, on the host, by its layout.

#include "driver/host_inputs.h"

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <string>
#include <vector>

#include "pyutil/boundary.h"

namespace npu::driver {
namespace {

namespace py = pybind11;

struct HostInputCase {
  const char* args;    // a Python expression of the positional inputs
  const char* kwargs;  // and of the keyword inputs
  std::string refusal;  // empty: accepted
};

std::string not_strided(const std::string& name, const std::string& layout) {
  return "input " + name + " has the " + layout +
         " layout, without strided memory to read: parameters, buffers and inputs must be "
         "strided CPU tensors";
}

TEST(HostInputsTest, InputsOffTheHostOrWithoutStridedMemoryAreRefusedByName) {
  const py::scoped_interpreter interpreter;
  py::dict scope;
  scope["torch"] = py::module_::import("torch");
  const std::vector<HostInputCase> cases = {
      {"[torch.ones(2, 3), torch.ones(4, 4)[:, 1:3].t(), 3]", "{}", ""},
      {"[torch.eye(3).to_sparse()]", "{}", not_strided("0", "sparse_coo")},
      {"[torch.ones(2), [torch.ones(1), torch.eye(2).to_sparse_csr()]]", "{}",
       not_strided("1[1]", "sparse_csr")},
      {"[torch.ones(2)]", "{'mask': torch.ones(2, 2).to_mkldnn()}",
       not_strided("`mask`", "_mkldnn")},
      {"[torch.ones(2), torch.empty(2, device='meta')]", "{}",
       "input 1 is on the meta device, without host memory to read: parameters, buffers and "
       "inputs must be CPU tensors"},
  };
  for (const HostInputCase& c : cases) {
    const py::object args = py::eval(c.args, scope);
    const py::dict kwargs = py::eval(c.kwargs, scope);
    std::string refusal;
    try {
      check_inputs_on_host(args, kwargs);
    } catch (const pyutil::ArgumentError& error) {
      refusal = error.message();
    }
    EXPECT_EQ(refusal, c.refusal) << c.args << " " << c.kwargs;
  }
}

}  // namespace
}  // namespace npu::driver
