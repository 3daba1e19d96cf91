# How the test, fuzz and benchmark programs' own code is compiled (not the libraries they test,
# which keep the build's flags).
#
# Most of the sanitized build's time goes into the test files: each parses GoogleTest and the
# standard headers again, and the instrumented code of its test bodies is optimised for nothing
# the tests need. So the test programs share one precompiled header, come in smaller unity
# batches than the libraries (a test file is large), and the test build compiles their code
# without optimisation (ZV_TEST_CODE_FLAGS); the code under test keeps -O1, where the tests
# spend their time.

set(ZV_TEST_UNITY_BATCH 8 CACHE STRING "Test files per unity batch (each is large)")

# The standard headers every program's own code precompiles.
set(ZV_PCH_STD_HEADERS <algorithm> <array> <cmath> <cstdint> <cstring> <filesystem> <functional>
                       <memory> <string> <vector>)

# zv_pch_library(<target> <header>...): an object library that only precompiles the headers, with
# the test flags, for programs to reuse.
function(zv_pch_library target)
  add_library(${target} OBJECT ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/test_pch.cpp)
  target_compile_options(${target} PRIVATE ${ZV_TEST_CODE_FLAGS})
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# The standard headers precompiled once for the fuzz targets and the benchmarks (programs of one
# small file each, which would otherwise parse them again each: some 0.4 s of a 1 s compile).
# Without GoogleTest, whose definitions they do not share. Defined before the test programs' own,
# as the benchmarks are built also without the tests.
zv_pch_library(zv_program_pch ${ZV_PCH_STD_HEADERS} <map> <string_view>)

# zv_program_code(<target>): a fuzz target's or benchmark's code with the test flags and the
# standard headers precompiled.
function(zv_program_code target)
  target_compile_options(${target} PRIVATE ${ZV_TEST_CODE_FLAGS})
  target_precompile_headers(${target} REUSE_FROM zv_program_pch)
endfunction()

if(NOT ZV_BUILD_TESTS)
  return()
endif()

# The precompiled header every test program reuses. Its target has the test programs' flags,
# definitions and include folders, as reuse requires (-Winvalid-pch says when they part).
zv_pch_library(zv_test_pch <gtest/gtest.h> ${ZV_PCH_STD_HEADERS})
target_link_libraries(zv_test_pch PRIVATE GTest::gtest GTest::gmock)
target_include_directories(zv_test_pch PRIVATE ${PROJECT_SOURCE_DIR}/tests ${ZV_SRC_ROOT})

# zv_test_code(<target>): a test program's code with the test flags, the shared precompiled
# header and unity batches.
function(zv_test_code target)
  target_compile_options(${target} PRIVATE ${ZV_TEST_CODE_FLAGS})
  target_precompile_headers(${target} REUSE_FROM zv_test_pch)
  if(ZV_UNITY_BUILD)
    set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${ZV_TEST_UNITY_BATCH})
  endif()
endfunction()
