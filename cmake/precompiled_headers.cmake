# Precompiled headers, in clang builds only (the sanitizer tree, where they were measured): there,
# parsing the headers that a folder's files share took about half of each batch's compile time.

# npu_precompile_headers(<target> <header>): the target's files load <header> precompiled.
function(npu_precompile_headers target header)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_precompile_headers(${target} PRIVATE ${header})
  endif()
endfunction()

# npu_test_headers(<name> HEADER <file> LIBS ...): the headers the test programs of one folder
# share, precompiled once for all of them (npu_add_test's HEADERS). They need a program of their
# own: a precompiled header serves only compiles of its own kind (position-independent
# executables here).
function(npu_test_headers name)
  cmake_parse_arguments(ARG "" "HEADER" "LIBS" ${ARGN})
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  add_executable(${name} ${PROJECT_SOURCE_DIR}/tests/support/precompiled_headers_owner.cc)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  target_precompile_headers(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_HEADER})
endfunction()
