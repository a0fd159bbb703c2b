# Compiles go through ccache when it is installed. Precompiled headers make ccache
# refuse every compile unless it is told to trust them, so the settings they need
# travel with the build (CI and a fresh machine have no ccache.conf of ours):
# - pch_defines, time_macros: a precompiled header hides its macros from ccache;
# - include_file_mtime, include_file_ctime: the header is made moments before the
#   compiles that use it, which ccache would otherwise count as too new to trust;
# - GCC: -fpch-preprocess names the header in the preprocessed text ccache hashes;
# - Clang: -fno-pch-timestamp keeps a cached header usable in a fresh checkout.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(FB_CCACHE_LAUNCHER "${CMAKE_COMMAND}" -E env
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      "${CCACHE_PROGRAM}")
  set(CMAKE_C_COMPILER_LAUNCHER ${FB_CCACHE_LAUNCHER})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FB_CCACHE_LAUNCHER})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fpch-preprocess)
  elseif(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
endif()
