// Headers most test files of this folder include, precompiled once for all of their batches
// (npu_test_headers in tests/CMakeLists.txt).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "ir_common/multi_shape/multi_shape.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"
