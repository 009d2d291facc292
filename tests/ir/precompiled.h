// Headers most test programs of this folder include, precompiled once for all of them
// (npu_test_headers in tests/CMakeLists.txt).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "aten/ops.h"
#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir/graph/graph.h"
#include "ir/kernels/tensor_kernel.h"
#include "ir/kernels/ve_pass/multi_pass.h"
#include "ir/kernels/ve_pass/ve_pass.h"
#include "ir/kernels/vector_ops.h"
#include "ir/ops/command/command.h"
#include "ir/ops/command/store_commands.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_group.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/tensor.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/unit/tensor_unit.h"
