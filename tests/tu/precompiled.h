// Headers most test programs of this folder include, precompiled once for all of them
// (npu_test_headers in tests/CMakeLists.txt).
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "base/from_value.h"
#include "base/json_writer.h"
#include "config/global_config.h"
#include "ir_common/tensor/map.h"
#include "ir_common/tensor/tensor.h"
#include "tu/commit/commit_unit.h"
#include "tu/fetch/fetch_sequencer.h"
#include "tu/fetch_network/fetch_network.h"
#include "tu/unit/tensor_unit.h"
