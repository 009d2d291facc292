// Headers most test programs of this folder include, precompiled once for all of them
// (npu_test_headers in tests/CMakeLists.txt).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "aten/aten.h"
#include "base/debug.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir/ops/operator_group.h"
#include "ir_common/tensor/tensor.h"
