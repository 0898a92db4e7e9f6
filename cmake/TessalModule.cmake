# Module libraries, test executables, and the precompiled headers they share.
#
# Every module library reuses one precompiled header (tessal_pch) and every test
# executable another (tessal_test_pch), so the heavy headers are compiled twice
# per build instead of once per target. Reuse needs identical compile flags, so
# targets get no private compile definitions; a build-tree path that one source
# needs is set on that source alone (see src/CMakeLists.txt). A header the
# compiler cannot use is an error rather than a silent full parse of every header.
#
# The JSON value types are compiled once, in tessal_json_templates, and only
# declared in every other source (cmake/pch/TessalJsonTemplates.h), which saves
# each source that uses them much of its code generation.

set(TESSAL_COMMON_PCH <TessalJsonTemplates.h> <string> <string_view> <vector> <optional>
    <map> <mutex> <functional> <memory> <chrono> <filesystem>)

function(tessal_precompiled_headers)
  add_library(tessal_json_templates STATIC "${PROJECT_SOURCE_DIR}/cmake/pch/TessalJsonTemplates.cpp")
  target_link_libraries(tessal_json_templates PRIVATE nlohmann_json::nlohmann_json)
  # Found through a path relative to the build folder, so that the precompiled
  # headers, and the compiler cache's entries for everything that uses them,
  # are the same in every checkout.
  file(RELATIVE_PATH templates "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/cmake/pch")
  file(WRITE "${PROJECT_BINARY_DIR}/pch/pch.cpp" "// Owner of the shared precompiled headers.\n")
  add_library(tessal_pch OBJECT "${PROJECT_BINARY_DIR}/pch/pch.cpp")
  target_link_libraries(tessal_pch PRIVATE nlohmann_json::nlohmann_json Threads::Threads)
  target_compile_options(tessal_pch PRIVATE "-I${templates}")
  target_precompile_headers(tessal_pch PRIVATE ${TESSAL_COMMON_PCH})
  if(TESSAL_BUILD_TESTS)
    add_library(tessal_test_pch OBJECT "${PROJECT_BINARY_DIR}/pch/pch.cpp")
    target_link_libraries(tessal_test_pch PRIVATE nlohmann_json::nlohmann_json Threads::Threads GTest::gtest GTest::gmock PkgConfig::HTTPLIB)
    target_compile_options(tessal_test_pch PRIVATE "-I${templates}")
    target_precompile_headers(tessal_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h> ${TESSAL_COMMON_PCH})
  endif()
endfunction()

# Compiles `target` with the precompiled header of `owner` (tessal_pch or
# tessal_test_pch) and links the one copy of the JSON value types.
function(tessal_use_precompiled_headers target owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
  target_compile_options(${target} PRIVATE -Werror=invalid-pch)
  target_link_libraries(${target} PRIVATE tessal_json_templates)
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
  tessal_use_precompiled_headers(${target} tessal_pch)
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
# test framework's headers, which a batch pays once. The executables are linked
# at a fixed address, so the loader has no relocations to apply to a binary of a
# hundred megabytes at each start. ctest runs a suite (or up to four of its
# tests) per process, as cmake/TessalTestEntries.cmake writes them after each
# link, and every entry leaves a JUnit report in <build>/test-results, which
# scripts/test-summary counts.
set(TESSAL_TESTS_PER_ENTRY 4)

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
  tessal_use_precompiled_headers(${target} tessal_test_pch)
  target_link_options(${target} PRIVATE -no-pie)

  set(entries "${CMAKE_CURRENT_BINARY_DIR}/${target}_entries.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "TARGET=${target}"
            -D "OUTPUT=${entries}" -D "CHUNK=${TESSAL_TESTS_PER_ENTRY}"
            -D "RESULTS=${PROJECT_BINARY_DIR}/test-results"
            -D "ENVIRONMENT=TESSAL_TEST_FIXTURES=${PROJECT_SOURCE_DIR}/tests/fixtures|TESSAL_RESOURCE_DIR=${TESSAL_RESOURCE_DIR}"
            -P "${PROJECT_SOURCE_DIR}/cmake/TessalTestEntries.cmake"
    BYPRODUCTS "${entries}"
    VERBATIM)
  # An executable that was never built shows up as one failing entry.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
  file(WRITE "${include}"
    "if(EXISTS \"${entries}\")\n  include(\"${entries}\")\nelse()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include}")
endfunction()
