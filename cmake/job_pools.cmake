# Compile and link jobs bounded by memory as well as by cores. scripts/build runs one job per
# core, and a heavy translation unit needs 1.6 GB (GCC at -O3, or clang under the sanitizers),
# so a machine with less memory per core than that ran out of it.
# The compiles share a pool as deep as the memory allows: one job for the largest unit and as
# many heavy ones beside it as fit, at least one; the links a pool of at most four, as many as
# fit. The memory is what the machine has available when the tree is configured, or less where
# the build's control group is limited; NPU_BUILD_MEMORY_MB in the environment sets it instead,
# and NPU_COMPILE_JOBS sets the compile pool's depth directly. scripts/build configures before
# every build, so the depths follow the memory available then.

# Peak memory, measured with scripts/tu_costs.py: the largest unit (ir/ops/operator_json.cc), the
# heaviest of the others (every batch and every file compiled on its own) and the largest link
# (libnpu_ir.so). GCC's sanitized code is instrumented and not optimised away, so it takes more;
# clang (the sanitizer tree scripts/build makes) takes less, and lld links in less.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(NPU_COMPILE_LARGEST_MB 1800)
  set(NPU_COMPILE_JOB_MB 1600)
  set(NPU_LINK_JOB_MB 1000)
elseif(NPU_SANITIZE)
  set(NPU_COMPILE_LARGEST_MB 4500)
  set(NPU_COMPILE_JOB_MB 2100)
  set(NPU_LINK_JOB_MB 3200)
else()
  set(NPU_COMPILE_LARGEST_MB 2700)
  set(NPU_COMPILE_JOB_MB 1600)
  set(NPU_LINK_JOB_MB 1600)
endif()

function(npu_whole_number variable text)
  if(NOT text MATCHES "^[1-9][0-9]*$")
    message(FATAL_ERROR "${variable} must be a whole number, at least 1, not '${text}'")
  endif()
endfunction()

# The memory the build may use, in MB: MemAvailable, lowered to what the control group's limit
# leaves (cgroup v2's memory.max, or v1's memory.limit_in_bytes) when there is one.
function(npu_build_memory out)
  if(DEFINED ENV{NPU_BUILD_MEMORY_MB})
    npu_whole_number(NPU_BUILD_MEMORY_MB "$ENV{NPU_BUILD_MEMORY_MB}")
    set(${out} "$ENV{NPU_BUILD_MEMORY_MB}" PARENT_SCOPE)
    return()
  endif()
  if(NOT EXISTS /proc/meminfo)
    return()
  endif()
  file(STRINGS /proc/meminfo available REGEX "^MemAvailable:")
  string(REGEX MATCH "[0-9]+" available_kb "${available}")
  math(EXPR memory_mb "${available_kb} / 1024")
  if(EXISTS /proc/self/cgroup)
    file(STRINGS /proc/self/cgroup groups)
    foreach(group IN LISTS groups)
      set(limit_file "")
      if(group MATCHES "^0::(.*)$")
        set(limit_file "/sys/fs/cgroup${CMAKE_MATCH_1}/memory.max")
        set(usage_file "/sys/fs/cgroup${CMAKE_MATCH_1}/memory.current")
      elseif(group MATCHES "^[0-9]+:([^:]*,)?memory(,[^:]*)?:(.*)$")
        set(limit_file "/sys/fs/cgroup/memory${CMAKE_MATCH_3}/memory.limit_in_bytes")
        set(usage_file "/sys/fs/cgroup/memory${CMAKE_MATCH_3}/memory.usage_in_bytes")
      endif()
      if(limit_file AND EXISTS "${limit_file}" AND EXISTS "${usage_file}")
        file(READ "${limit_file}" limit)
        file(READ "${usage_file}" usage)
        string(STRIP "${limit}" limit)
        string(STRIP "${usage}" usage)
        # "max", or v1's page-rounded 2^63 for no limit; CMake's integers are 64-bit signed.
        if(limit MATCHES "^[0-9]+$" AND usage MATCHES "^[0-9]+$" AND NOT limit MATCHES "^[0-9]{19,}$")
          math(EXPR left_mb "(${limit} - ${usage}) / 1048576")
          if(left_mb LESS memory_mb)
            set(memory_mb ${left_mb})
          endif()
        endif()
      endif()
    endforeach()
  endif()
  set(${out} ${memory_mb} PARENT_SCOPE)
endfunction()

npu_build_memory(npu_memory_mb)
set(npu_link_jobs 4)
if(DEFINED npu_memory_mb)
  set(npu_compile_jobs 1)
  if(npu_memory_mb GREATER NPU_COMPILE_LARGEST_MB)
    math(EXPR npu_compile_jobs
         "1 + (${npu_memory_mb} - ${NPU_COMPILE_LARGEST_MB}) / ${NPU_COMPILE_JOB_MB}")
  endif()
  math(EXPR npu_link_jobs "${npu_memory_mb} / ${NPU_LINK_JOB_MB}")
  if(npu_link_jobs LESS 1)
    set(npu_link_jobs 1)
  elseif(npu_link_jobs GREATER 4)
    set(npu_link_jobs 4)
  endif()
  set(npu_jobs_reason "${npu_memory_mb} MB")
endif()
if(DEFINED ENV{NPU_COMPILE_JOBS})
  npu_whole_number(NPU_COMPILE_JOBS "$ENV{NPU_COMPILE_JOBS}")
  set(npu_compile_jobs "$ENV{NPU_COMPILE_JOBS}")
  set(npu_jobs_reason "NPU_COMPILE_JOBS")
endif()

set_property(GLOBAL PROPERTY JOB_POOLS npu_link=${npu_link_jobs})
set(CMAKE_JOB_POOL_LINK npu_link)
if(DEFINED npu_compile_jobs)
  set_property(GLOBAL APPEND PROPERTY JOB_POOLS npu_compile=${npu_compile_jobs})
  set(CMAKE_JOB_POOL_COMPILE npu_compile)
  message(STATUS "Compile jobs at most ${npu_compile_jobs}, links ${npu_link_jobs} (${npu_jobs_reason})")
endif()
