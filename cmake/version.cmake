# Version, revision and build time of the package, fixed when the build is configured.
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
string(TIMESTAMP NPU_BUILD_TIMESTAMP "%Y-%m-%dT%H:%M:%SZ" UTC)
# The IR library ships with the package and shares its version.
set(NPU_IR_VERSION "${NPU_VERSION}")
set(NPU_IR_GIT_SHORT_HASH "${NPU_GIT_SHORT_HASH}")
set(NPU_IR_BUILD_TIMESTAMP "${NPU_BUILD_TIMESTAMP}")
# One generated header for every library that shows or checks these constants.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version_info.h.in
               ${PROJECT_BINARY_DIR}/gen/build_info/version_info.h @ONLY)
add_library(npu_version_info INTERFACE)
target_include_directories(npu_version_info INTERFACE ${PROJECT_BINARY_DIR}/gen)
