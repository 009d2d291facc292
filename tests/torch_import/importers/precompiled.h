// Headers most test programs of this folder include, precompiled once for all of them
// (npu_test_headers in tests/CMakeLists.txt).
#pragma once

#include <gtest/gtest.h>
#include <pybind11/embed.h>

#include <string>
#include <variant>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
#include "torch_import/importers/dispatch.h"
#include "torch_import/importers/tensor_arguments.h"
#include "torch_import/tensors/populate.h"
