# Module libraries, test executables, and the precompiled headers they share.
#
# Every module library reuses one precompiled header (tessal_pch) and every test
# executable another (tessal_test_pch), so the heavy headers are compiled twice
# per build instead of once per target. Reuse needs identical compile flags, so
# targets get no private compile definitions; a build-tree path that one source
# needs is set on that source alone (see src/CMakeLists.txt).

set(TESSAL_COMMON_PCH <nlohmann/json.hpp> <string> <string_view> <vector> <optional>
    <map> <mutex> <functional> <memory> <chrono> <filesystem>)

function(tessal_precompiled_headers)
  file(WRITE "${PROJECT_BINARY_DIR}/pch/pch.cpp" "// Owner of the shared precompiled headers.\n")
  add_library(tessal_pch OBJECT "${PROJECT_BINARY_DIR}/pch/pch.cpp")
  target_link_libraries(tessal_pch PRIVATE nlohmann_json::nlohmann_json Threads::Threads)
  target_precompile_headers(tessal_pch PRIVATE ${TESSAL_COMMON_PCH})
  if(TESSAL_BUILD_TESTS)
    add_library(tessal_test_pch OBJECT "${PROJECT_BINARY_DIR}/pch/pch.cpp")
    target_link_libraries(tessal_test_pch PRIVATE nlohmann_json::nlohmann_json Threads::Threads GTest::gtest GTest::gmock PkgConfig::HTTPLIB)
    target_precompile_headers(tessal_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${TESSAL_COMMON_PCH})
  endif()
endfunction()

# One static library per module, its sources found under src/<Dir> and its
# feature folders.
function(tessal_module target dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp" "${PROJECT_SOURCE_DIR}/src/${dir}/*.h")
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  target_precompile_headers(${target} REUSE_FROM tessal_pch)
endfunction()

# Writes the unity batches of `target`: files of `size` sources each that include
# them by paths relative to the batch file. CMake's own unity files name the sources
# by absolute paths, which makes every clone's objects different to the compiler
# cache. A batch is rewritten only when its list changes. The sources stay in the
# target as headers, so that tools still list them.
function(tessal_unity_batches target size sources out)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${target}-unity")
  list(SORT sources)
  list(LENGTH sources count)
  set(batches)
  set(index 0)
  set(batch 0)
  while(index LESS count)
    set(content "// Generated: one compilation unit for several test files.\n")
    set(end ${index})
    math(EXPR end "${index} + ${size}")
    while(index LESS end AND index LESS count)
      list(GET sources ${index} source)
      file(RELATIVE_PATH relative "${folder}" "${source}")
      string(APPEND content "#include \"${relative}\"\n")
      math(EXPR index "${index} + 1")
    endwhile()
    set(file "${folder}/batch_${batch}.cpp")
    file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
    list(APPEND batches "${file}")
    math(EXPR batch "${batch} + 1")
  endwhile()
  # Batches left over from a larger list would be harmless but confusing.
  file(GLOB stale "${folder}/batch_*.cpp")
  list(REMOVE_ITEM stale ${batches})
  if(stale)
    file(REMOVE ${stale})
  endif()
  set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# One GoogleTest executable per module, its sources found under tests/<Dir>.
# Test files are compiled in small unity batches: most of their cost is the
# test framework's headers, which a batch pays once. Every test runs in a process
# of its own, so the executables are linked at a fixed address: the loader then
# has no relocations to apply to a binary of a hundred megabytes at each start.
function(tessal_tests module dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  # A module in a subfolder (TessalAutomation/ChromeBridge) gets tests_TessalAutomation_ChromeBridge.
  string(REPLACE "/" "_" name "${dir}")
  set(target tests_${name})
  tessal_unity_batches(${target} 4 "${sources}" batches)
  add_executable(${target} ${batches} ${sources})
  target_link_libraries(${target} PRIVATE ${module} tessal_test_support ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_precompile_headers(${target} REUSE_FROM tessal_test_pch)
  target_link_options(${target} PRIVATE -no-pie)
  gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES NO_PRETTY_TYPES
    PROPERTIES ENVIRONMENT "TESSAL_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures;TESSAL_RESOURCE_DIR=${TESSAL_RESOURCE_DIR}")
endfunction()
