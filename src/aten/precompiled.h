// Headers most files of this library include, precompiled once for all of its batches (clang
// builds only: cmake/precompiled_headers.cmake).
#pragma once

#include "aten/aten.h"
#include "aten/infer/arms.h"
#include "base/check.h"
#include "base/checked.h"
#include "base/debug.h"
#include "ir_common/tensor/shape_queries.h"
