// Headers most files of this library include, precompiled once for all of its batches (clang
// builds only: cmake/precompiled_headers.cmake).
#pragma once

#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "base/forms_impl.h"
#include "config/global_config.h"
#include "ir_common/multi_shape/class_ops.h"
#include "ir_common/multi_shape/convert.h"
#include "ir_common/shapes/buffer_rules.h"
#include "ir_common/types/json_record_fields.h"
