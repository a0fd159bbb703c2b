# Shared build helpers for every folder.

set(FB_CONTENT_DIR "${CMAKE_SOURCE_DIR}/content")
set(FB_SOURCE_DIR "${CMAKE_SOURCE_DIR}")

# Our own code builds with warnings as errors. GCC 12 reports false -Wrestrict,
# -Warray-bounds and -Wstringop-* errors inside libstdc++'s inlined string copies
# (its bugs 105651, 105329 and relatives), so those stay off there; the sanitizer
# build checks real overflows.
function(fb_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict -Wno-array-bounds -Wno-stringop-overflow
                           -Wno-stringop-overread)
  endif()
endfunction()

# Test programs themselves need no heavy optimisation (the code they test keeps
# its build's level), and they compile in about half the time without it.
function(fb_test_optimisation target)
  if(FB_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  elseif(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${target} PRIVATE -O1)
  endif()
endfunction()

# Precompiled headers, made once and reused by every library and test program
# (they share the same flags), which roughly halves a clean build.
function(fb_make_pch_targets)
  add_library(fb_pch_library OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/Empty.cpp")
  target_include_directories(fb_pch_library PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(fb_pch_library PRIVATE nlohmann_json::nlohmann_json)
  target_compile_definitions(fb_pch_library PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}")
  target_precompile_headers(fb_pch_library PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/Library.h")
  fb_warnings(fb_pch_library)

  add_library(fb_pch_test OBJECT "${CMAKE_SOURCE_DIR}/cmake/pch/Empty.cpp")
  target_include_directories(fb_pch_test PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(fb_pch_test PRIVATE nlohmann_json::nlohmann_json GTest::gtest GTest::gmock)
  target_compile_definitions(fb_pch_test PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}"
                             FB_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_precompile_headers(fb_pch_test PRIVATE "${CMAKE_SOURCE_DIR}/cmake/pch/Test.h")
  fb_test_optimisation(fb_pch_test)
  fb_warnings(fb_pch_test)
endfunction()

# fb_add_subfolders(): every sub-folder of the current folder that has a
# CMakeLists.txt joins the build, in name order, so a new folder needs no edit here.
function(fb_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# fb_library(NAME SOURCES ... DEPS ...): a static library of our own code.
function(fb_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  target_compile_definitions(${name} PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(${name} REUSE_FROM fb_pch_library)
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
  if(NOT FB_UNIT_TESTS AND A_LABEL STREQUAL "unit")
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}")
  target_link_libraries(${name} PRIVATE ${A_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE FB_CONTENT_DIR="${FB_CONTENT_DIR}" FB_SOURCE_DIR="${FB_SOURCE_DIR}"
                             FB_BINARY_DIR="${CMAKE_BINARY_DIR}")
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(${name} REUSE_FROM fb_pch_test)
  fb_test_optimisation(${name})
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
