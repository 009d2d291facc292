# Compile jobs bounded by memory as well as by cores. scripts/build runs one job per core, and a
# heavy translation unit needs 1.6 GB at -O3 and 2.1 GB under the sanitizers, so a machine with less
# memory per core than that ran out of it. The compiles share a pool as deep as the memory
# available when the tree is configured allows: one job for the largest unit and as many heavy
# ones beside it as fit, at least one. NPU_COMPILE_JOBS in the environment sets the depth instead.
# scripts/build configures before every build, so the depth follows the memory available then.

# Peak memory, measured with scripts/tu_costs.py: the largest unit (ir/ops/operator_json.cc) and
# the heaviest of the others (every batch and every file compiled on its own). Sanitized code is
# instrumented and not optimised away, so it takes more.
if(NPU_SANITIZE)
  set(NPU_COMPILE_LARGEST_MB 4500)
  set(NPU_COMPILE_JOB_MB 2100)
else()
  set(NPU_COMPILE_LARGEST_MB 2700)
  set(NPU_COMPILE_JOB_MB 1600)
endif()

if(DEFINED ENV{NPU_COMPILE_JOBS})
  set(npu_compile_jobs "$ENV{NPU_COMPILE_JOBS}")
  if(NOT npu_compile_jobs MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "NPU_COMPILE_JOBS must be a whole number of jobs, at least 1, not '${npu_compile_jobs}'")
  endif()
  set(npu_compile_jobs_reason "NPU_COMPILE_JOBS")
elseif(EXISTS /proc/meminfo)
  file(STRINGS /proc/meminfo npu_mem_available REGEX "^MemAvailable:")
  string(REGEX MATCH "[0-9]+" npu_mem_available_kb "${npu_mem_available}")
  math(EXPR npu_mem_available_mb "${npu_mem_available_kb} / 1024")
  set(npu_compile_jobs 1)
  if(npu_mem_available_mb GREATER NPU_COMPILE_LARGEST_MB)
    math(EXPR npu_compile_jobs
         "1 + (${npu_mem_available_mb} - ${NPU_COMPILE_LARGEST_MB}) / ${NPU_COMPILE_JOB_MB}")
  endif()
  set(npu_compile_jobs_reason "${npu_mem_available_mb} MB available")
endif()

if(DEFINED npu_compile_jobs)
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS npu_compile=${npu_compile_jobs})
  set(CMAKE_JOB_POOL_COMPILE npu_compile)
  message(STATUS "Compile jobs at most ${npu_compile_jobs} (${npu_compile_jobs_reason})")
endif()
