# Build speed. A cold debug build with the sanitizers spends most of its time parsing the same
# outside headers, generating the same inline and template code in every source file and linking.
# Precompiled headers and unity builds are set up per target by one call after it is defined:
#
#   sliverine_build_speed(<target>)          product code
#   sliverine_build_speed(<target> TESTS)    test code (adds GoogleTest and GoogleMock)
#
# - Precompiled headers: the outside headers (the standard library, the JSON library, the test
#   framework) are parsed once. Every product target reuses the set compiled for sliverine_platform
#   and every test target the set compiled for sliverine_test_support, so each set is compiled once.
#   A reused set must be compiled with the same flags and definitions as its users; the layers
#   inherit them all from sliverine_platform, and -Winvalid-pch turns a mismatch into a warning.
#   Only outside headers belong here: the project's own headers change often, and a change to the
#   set recompiles every user.
# - Unity builds: the sources of a target are compiled in batches of SLIVERINE_UNITY_BATCH files, so
#   shared inline and template code is generated once per batch. Names at file scope (also in
#   unnamed namespaces) must therefore be unique within a target, test programs included: the
#   tests share their common names (the window letters, the strip builders) through tests/support.
#   Configure with -DSLIVERINE_UNITY=OFF to compile file by file (for example to check that every
#   file includes what it uses).
# - Linking: lld, when the compiler can use it, links the large sanitizer builds of the test
#   programs about three times faster than the default linker. Test programs are linked position
#   dependent: every test runs in a process of its own, and a large sanitizer program starts in half
#   the time when the loader need not relocate it. The program itself stays position independent.

option(SLIVERINE_PCH "Compile heavy outside headers once per build" ON)
option(SLIVERINE_LLD "Link with lld when the compiler can use it" ON)
option(SLIVERINE_UNITY "Compile the sources of a target in batches" ON)
set(SLIVERINE_UNITY_BATCH 16 CACHE STRING "Source files per unity batch")

set(SLIVERINE_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <filesystem> <functional>
  <limits> <map> <memory> <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map>
  <unordered_set> <utility> <variant> <vector>
  <nlohmann/json.hpp>)
set(SLIVERINE_TEST_PCH_HEADERS ${SLIVERINE_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

function(sliverine_build_speed target)
  cmake_parse_arguments(PARSE_ARGV 1 _speed "TESTS" "" "")
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "INTERFACE_LIBRARY")
    return()
  endif()
  # Test files each keep small helpers and fixtures at file scope under short common names, so test
  # targets are compiled file by file.
  if(SLIVERINE_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${SLIVERINE_UNITY_BATCH})
    # A source file's private types used by its class's private state are fine; g++ only warns
    # because in a batch the file is included rather than compiled on its own.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  if(_speed_TESTS AND _type STREQUAL "EXECUTABLE")
    target_link_options(${target} PRIVATE -no-pie)
  endif()
  if(NOT SLIVERINE_PCH)
    return()
  endif()
  if(_speed_TESTS)
    set(_owner sliverine_test_support)
    set(_headers ${SLIVERINE_TEST_PCH_HEADERS})
  else()
    set(_owner sliverine_platform)
    set(_headers ${SLIVERINE_PCH_HEADERS})
  endif()
  if(target STREQUAL _owner)
    target_precompile_headers(${target} PRIVATE ${_headers})
  else()
    target_precompile_headers(${target} REUSE_FROM ${_owner})
  endif()
  target_compile_options(${target} PRIVATE -Winvalid-pch)
endfunction()

if(SLIVERINE_LLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" SLIVERINE_HAVE_LLD)
  if(SLIVERINE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()
