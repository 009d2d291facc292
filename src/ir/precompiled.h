// Headers most files of this library include, precompiled once for all of its batches (clang
// builds only: cmake/precompiled_headers.cmake).
#pragma once

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/forms_impl.h"
#include "base/panic.h"
#include "config/global_config.h"
#include "ir/graph/graph.h"
#include "ir/ops/operator.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/shapes/kinds.h"
#include "ir_common/tensor/shape_queries.h"
#include "ir_common/tensor/tensor.h"
