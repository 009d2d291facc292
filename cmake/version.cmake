# Version, revision and build time of the package, fixed when the build is configured at a revision.
set(NPU_VERSION "${PROJECT_VERSION}")
set(NPU_GIT_SHORT_HASH "000000000")
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS "${CMAKE_SOURCE_DIR}/.git")
  execute_process(
    COMMAND "${GIT_EXECUTABLE}" rev-parse --short=9 HEAD
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    OUTPUT_VARIABLE _npu_rev OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE _npu_rev_rc ERROR_QUIET)
  if(_npu_rev_rc EQUAL 0 AND _npu_rev MATCHES "^[0-9a-f]+$")
    string(SUBSTRING "${_npu_rev}000000000" 0 9 NPU_GIT_SHORT_HASH)
  endif()
endif()
# The build time is the first configure's at this revision: configuring again (scripts/build does
# before every build) leaves the header as it was and rebuilds nothing.
if(NOT NPU_BUILD_TIMESTAMP_REVISION STREQUAL NPU_GIT_SHORT_HASH OR NOT NPU_BUILD_TIMESTAMP_AT)
  string(TIMESTAMP timestamp "%Y-%m-%dT%H:%M:%SZ" UTC)
  set(NPU_BUILD_TIMESTAMP_AT "${timestamp}" CACHE INTERNAL "Build time of the configured revision")
  set(NPU_BUILD_TIMESTAMP_REVISION "${NPU_GIT_SHORT_HASH}" CACHE INTERNAL "")
endif()
set(NPU_BUILD_TIMESTAMP "${NPU_BUILD_TIMESTAMP_AT}")
# The IR library ships with the package and shares its version.
set(NPU_IR_VERSION "${NPU_VERSION}")
set(NPU_IR_GIT_SHORT_HASH "${NPU_GIT_SHORT_HASH}")
set(NPU_IR_BUILD_TIMESTAMP "${NPU_BUILD_TIMESTAMP}")
# One generated header for every library that shows or checks these constants.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_info.h.in
               ${PROJECT_BINARY_DIR}/gen/build_info/version_info.h @ONLY)
add_library(npu_version_info INTERFACE)
target_include_directories(npu_version_info INTERFACE ${PROJECT_BINARY_DIR}/gen)
