# Shared build helpers for every folder.

set(FB_CONTENT_DIR "${CMAKE_SOURCE_DIR}/content")
set(FB_SOURCE_DIR "${CMAKE_SOURCE_DIR}")

# Our own code builds with warnings as errors.
function(fb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# fb_library(NAME SOURCES ... DEPS ...): a static library of our own code.
function(fb_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}")
  fb_warnings(${name})
endfunction()

# fb_test(NAME SOURCES ... DEPS ... LABEL unit|integration): one GoogleTest program,
# each test case registered with CTest so they run in parallel.
function(fb_test name)
  cmake_parse_arguments(A "" "LABEL" "SOURCES;DEPS" ${ARGN})
  if(NOT A_LABEL)
    set(A_LABEL unit)
  endif()
  if(FB_UNIT_ONLY AND NOT A_LABEL STREQUAL "unit")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}"
                             FB_BINARY_DIR="${CMAKE_BINARY_DIR}")
  fb_warnings(${name})
  gtest_discover_tests(${name} PROPERTIES LABELS ${A_LABEL} DISCOVERY_TIMEOUT 60)
endfunction()

# fb_bench(NAME SOURCES ... DEPS ...): a Google Benchmark program (not run by the tests).
function(fb_bench name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(FB_UNIT_ONLY)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}")
  fb_warnings(${name})
endfunction()
