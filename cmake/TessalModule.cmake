# Module libraries, test executables, and the precompiled headers they share.
#
# Every module library reuses one precompiled header (tessal_pch) and every test
# executable another (tessal_test_pch), so the heavy headers are compiled twice
# per build instead of once per target (with clang and unity batches, they still
# save two fifths of the build). Reuse needs identical compile flags, so
# targets get no private compile definitions; a build-tree path that one source
# needs is set on that source alone (see src/CMakeLists.txt). Qt's targets differ
# in their definitions and position-independent code, so each compiles Qt's and the
# common headers once for itself (tessal_qt_precompiled_headers), which saves them
# about three tenths. A header the compiler cannot use is an error rather than a
# silent full parse of every header.
#
# The JSON value types are compiled once, in tessal_json_templates, and only
# declared in every other source (cmake/pch/TessalJsonTemplates.h), which saves
# each source that uses them much of its code generation.

# The folder of the JSON templates header, relative to the build folder, so that the
# compile lines, and the compiler cache's entries, are the same in every checkout.
file(RELATIVE_PATH TESSAL_TEMPLATES_INCLUDE "${PROJECT_BINARY_DIR}" "${PROJECT_SOURCE_DIR}/cmake/pch")

set(TESSAL_COMMON_PCH <TessalJsonTemplates.h> <string> <string_view> <vector> <optional>
    <map> <mutex> <functional> <memory> <chrono> <filesystem>)

# What nearly every source of a Qt module includes: each such module and test executable
# compiles it once, with its own usage requirements (tessal_qt_precompiled_headers).
set(TESSAL_QT_PCH ${TESSAL_COMMON_PCH} <algorithm> <set> <stop_token> <QObject> <QString> <QPointer> <QVariant>
    <QVariantMap> <QVariantList>)

function(tessal_precompiled_headers)
  add_library(tessal_json_templates STATIC "${PROJECT_SOURCE_DIR}/cmake/pch/TessalJsonTemplates.cpp")
  target_link_libraries(tessal_json_templates PRIVATE nlohmann_json::nlohmann_json)
  file(CONFIGURE OUTPUT "${PROJECT_BINARY_DIR}/pch/pch.cpp" CONTENT "// Owner of the shared precompiled headers.\n")
  tessal_precompiled_header_owner(tessal_pch "${TESSAL_COMMON_PCH}"
    nlohmann_json::nlohmann_json Threads::Threads)
  if(TESSAL_BUILD_TESTS)
    tessal_precompiled_header_owner(tessal_test_pch "<gtest/gtest.h>;<gmock/gmock.h>;${TESSAL_COMMON_PCH}"
      nlohmann_json::nlohmann_json Threads::Threads GTest::gtest GTest::gmock PkgConfig::HTTPLIB)
  endif()
endfunction()

# The target `owner` that compiles one precompiled header of `headers` with the
# usage requirements of the libraries that follow.
#
# A precompiled header holds the absolute paths of its checkout, so the compiler
# cache would find nothing compiled with it in a second clone. So the header is
# compiled afresh in every checkout, and the cache knows it by a checksum file
# beside it (CCACHE_PCH_EXTSUM): the hash of the headers' text, preprocessed with
# the same settings. The sources' own compile lines add the flags.
function(tessal_precompiled_header_owner owner headers)
  set(libraries ${ARGN})
  add_library(${owner} OBJECT "${PROJECT_BINARY_DIR}/pch/pch.cpp")
  target_link_libraries(${owner} PRIVATE ${libraries})
  target_compile_options(${owner} PRIVATE "-I${TESSAL_TEMPLATES_INCLUDE}")
  target_precompile_headers(${owner} PRIVATE ${headers})
  # Nothing to moc: a folder that turns moc on for every target (Qt's project setup)
  # would add a source to both owners.
  set_target_properties(${owner} PROPERTIES CXX_COMPILER_LAUNCHER "" AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

  set(content "// Generated: the text of the precompiled header ${owner}.\n")
  foreach(header IN LISTS headers)
    string(APPEND content "#include ${header}\n")
  endforeach()
  set(text "${PROJECT_BINARY_DIR}/pch/${owner}_text.cpp")
  file(CONFIGURE OUTPUT "${text}" CONTENT "${content}" @ONLY)
  add_library(${owner}_text OBJECT "${text}")
  target_link_libraries(${owner}_text PRIVATE ${libraries})
  # Preprocessed without line markers, which would name the checkout's folders.
  target_compile_options(${owner}_text PRIVATE "-I${TESSAL_TEMPLATES_INCLUDE}" -E -P)
  set_target_properties(${owner}_text PROPERTIES CXX_COMPILER_LAUNCHER "" AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)

  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(compiled "cmake_pch.hxx.pch")
  else()
    set(compiled "cmake_pch.hxx.gch")
  endif()
  set(sum "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${owner}.dir/${compiled}.sum")
  add_custom_command(OUTPUT "${sum}"
    COMMAND "${CMAKE_COMMAND}" -D "TEXT=$<TARGET_OBJECTS:${owner}_text>" -D "SUM=${sum}"
            -P "${PROJECT_SOURCE_DIR}/cmake/TessalHeaderChecksum.cmake"
    DEPENDS ${owner}_text "$<TARGET_OBJECTS:${owner}_text>" "${PROJECT_SOURCE_DIR}/cmake/TessalHeaderChecksum.cmake"
    VERBATIM)
  add_custom_target(${owner}_sum DEPENDS "${sum}")
endfunction()

# Compiles `target` with the precompiled header of `owner` (tessal_pch or
# tessal_test_pch) and links the one copy of the JSON value types.
function(tessal_use_precompiled_headers target owner)
  target_precompile_headers(${target} REUSE_FROM ${owner})
  # The compiler cache preprocesses a source with the header's text rather than the
  # precompiled header, so every target finds what the header includes.
  target_compile_options(${target} PRIVATE -Werror=invalid-pch "-I${TESSAL_TEMPLATES_INCLUDE}")
  target_link_libraries(${target} PRIVATE tessal_json_templates)
  add_dependencies(${target} ${owner}_sum)
endfunction()

# Compiles the Qt target `target` with a precompiled header of `headers` of its own,
# made by an owner that links the same `libraries` (ARGN), so that it gets the same
# definitions and Qt's position-independent code: no shared header matches those.
function(tessal_qt_precompiled_headers target headers)
  tessal_precompiled_header_owner(${target}_pch "${headers}" ${ARGN} tessal_json_templates)
  tessal_use_precompiled_headers(${target} ${target}_pch)
endfunction()

# Sources of one folder are compiled together, in unity batches of at most this
# many files: most of a source's cost is generating the same template code as its
# neighbours, which a batch pays once.
set(TESSAL_UNITY_SOURCES 16)

# A target with QObjects: moc, and no shared precompiled header, whose flags Qt's
# position-independent code would not match; the one copy of the JSON value types.
function(tessal_use_qt target)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_compile_options(${target} PRIVATE "-I${TESSAL_TEMPLATES_INCLUDE}")
  target_link_libraries(${target} PRIVATE tessal_json_templates)
endfunction()

# One static library per module, its sources found under src/<Dir> and its
# feature folders. OWN_UNITS: sources (relative to src/) compiled alone, because
# they carry compile settings of their own. EVERY_UNIT_ALONE: no batches at all, so
# that each source is its own object in the archive and a program links only the
# objects it uses, and with them only their system libraries (--as-needed drops the
# rest).
# QT: the module's QObjects go through moc (tessal_use_qt).
function(tessal_module target dir)
  cmake_parse_arguments(ARG "QT;EVERY_UNIT_ALONE" "" "DEPS;PRIVATE_DEPS;OWN_UNITS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.cpp")
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/${dir}/*.h")
  set(own)
  foreach(source IN LISTS ARG_OWN_UNITS)
    list(APPEND own "${PROJECT_SOURCE_DIR}/src/${source}")
  endforeach()
  set(batched ${sources})
  if(ARG_EVERY_UNIT_ALONE)
    set(batched "")
  elseif(own)
    list(REMOVE_ITEM batched ${own})
  endif()
  string(REPLACE "/" "_" name "${dir}")
  tessal_unity_batches("${name}-unity" "${PROJECT_SOURCE_DIR}/src/${dir}" ${TESSAL_UNITY_SOURCES}
                       "${batched}" batches)
  add_library(${target} STATIC ${batches} ${sources} ${headers})
  target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_QT)
    tessal_use_qt(${target})
    tessal_qt_precompiled_headers(${target} "${TESSAL_QT_PCH}" ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
  else()
    tessal_use_precompiled_headers(${target} tessal_pch)
  endif()
  tessal_check_headers(${target} HEADERS ${headers} LIBRARIES ${ARG_DEPS} ${ARG_PRIVATE_DEPS})
endfunction()

# Writes the unity batches for `sources` under `root` into the build folder
# `folder`: a batch per `size` sources of one source folder, named after that
# folder, so that adding a file renames no other folder's batches. The batches
# include the sources by paths relative to the batch file: CMake's own unity
# files name them by absolute paths, which makes every clone's objects different
# to the compiler cache. A batch is rewritten only when its list changes. The
# sources stay in the target as headers, so that tools still list them, and
# helpers in anonymous namespaces must not collide within a folder.
function(tessal_unity_batches folder root size sources out)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/${folder}")
  list(SORT sources)
  set(batches)
  set(current "")
  set(members "")
  set(batch 0)
  foreach(source IN LISTS sources)
    get_filename_component(sourceFolder "${source}" DIRECTORY)
    file(RELATIVE_PATH key "${root}" "${sourceFolder}")
    if(key STREQUAL "")
      set(key "root")
    endif()
    string(REPLACE "/" "_" key "${key}")
    list(LENGTH members inBatch)
    if(inBatch GREATER 0 AND (NOT key STREQUAL current OR inBatch EQUAL size))
      tessal_write_unity_batch("${folder}/${current}_${batch}.cpp" "${members}")
      set(members "")
      if(key STREQUAL current)
        math(EXPR batch "${batch} + 1")
      else()
        set(batch 0)
      endif()
    endif()
    set(current "${key}")
    list(APPEND members "${source}")
  endforeach()
  if(members)
    tessal_write_unity_batch("${folder}/${current}_${batch}.cpp" "${members}")
  endif()
  # Batches left over from a larger list would be harmless but confusing.
  file(GLOB stale "${folder}/*.cpp")
  if(batches)
    list(REMOVE_ITEM stale ${batches})
  endif()
  if(stale)
    file(REMOVE ${stale})
  endif()
  if(sources)
    set_source_files_properties(${sources} PROPERTIES HEADER_FILE_ONLY ON)
  endif()
  set(${out} ${batches} PARENT_SCOPE)
endfunction()

# Writes one batch of tessal_unity_batches and adds it to its list.
macro(tessal_write_unity_batch file members)
  set(content "// Generated: one compilation unit for several source files.\n")
  get_filename_component(batchFolder "${file}" DIRECTORY)
  foreach(member ${members})
    file(RELATIVE_PATH relative "${batchFolder}" "${member}")
    string(APPEND content "#include \"${relative}\"\n")
  endforeach()
  file(CONFIGURE OUTPUT "${file}" CONTENT "${content}" @ONLY)
  list(APPEND batches "${file}")
endmacro()

# One GoogleTest executable per module, its sources found under tests/<Dir>.
# Test files are compiled in unity batches of eight: their cost is mostly their
# own test bodies, so larger batches save little and slow a one-file rebuild. The executables are linked
# at a fixed address, so the loader has no relocations to apply to a binary of a
# hundred megabytes at each start. ctest runs a suite (or up to eight of its
# tests) per process, as cmake/TessalTestEntries.cmake writes them after each
# link, and every entry leaves a JUnit report in <build>/test-results, which
# scripts/test-summary counts.
set(TESSAL_TESTS_PER_ENTRY 8)

# The third-party headers nearly every test of a Qt module includes. PCH: more headers
# for one executable's own precompiled header.
set(TESSAL_QT_TEST_PCH <gtest/gtest.h> <gmock/gmock.h> ${TESSAL_QT_PCH} <QByteArray> <QCoreApplication> <fstream>
    <thread> <atomic> <condition_variable>)

# SEPARATE_SUITES: a regular expression of suites that get no entry here, because
# the caller runs them in an entry of its own. SLOW_SUITES: a regular expression
# of suites whose few tests take tens of seconds; they start first, so that they
# are not what is left running at the end. ALONE_SUITES: a regular expression of
# suites that share their process with no other suite, because they test what a
# process finds once (a sound server, say).
# QT: tests of a Qt module, compiled as the module is (moc, no shared precompiled header).
# PCH_FROM: the folder of another Qt test executable whose precompiled header this one reuses,
# which needs the same DEPS.
function(tessal_tests module dir)
  cmake_parse_arguments(ARG "QT" "SEPARATE_SUITES;SLOW_SUITES;ALONE_SUITES;PCH_FROM" "DEPS;PCH" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${dir}/*.cpp")
  if(NOT sources)
    return()
  endif()
  # A module in a subfolder (TessalAutomation/ChromeBridge) gets tests_TessalAutomation_ChromeBridge.
  string(REPLACE "/" "_" name "${dir}")
  set(target tests_${name})
  tessal_unity_batches(${target}-unity "${PROJECT_SOURCE_DIR}/tests/${dir}" 8 "${sources}" batches)
  add_executable(${target} ${batches} ${sources})
  set(libraries ${module} tessal_test_support ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_link_libraries(${target} PRIVATE ${libraries})
  if(ARG_QT AND ARG_PCH_FROM)
    tessal_use_qt(${target})
    string(REPLACE "/" "_" from "${ARG_PCH_FROM}")
    tessal_use_precompiled_headers(${target} tests_${from}_pch)
  elseif(ARG_QT)
    tessal_use_qt(${target})
    set(headers ${TESSAL_QT_TEST_PCH} ${ARG_PCH})
    tessal_qt_precompiled_headers(${target} "${headers}" ${libraries})
  else()
    tessal_use_precompiled_headers(${target} tessal_test_pch)
  endif()
  target_link_options(${target} PRIVATE -no-pie)

  set(entries "${CMAKE_CURRENT_BINARY_DIR}/${target}_entries.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -D "EXECUTABLE=$<TARGET_FILE:${target}>" -D "TARGET=${target}"
            -D "OUTPUT=${entries}" -D "CHUNK=${TESSAL_TESTS_PER_ENTRY}"
            -D "RESULTS=${PROJECT_BINARY_DIR}/test-results" -D "SEPARATE=${ARG_SEPARATE_SUITES}"
            -D "FIRST=${ARG_SLOW_SUITES}" -D "ALONE=${ARG_ALONE_SUITES}"
            -D "LAUNCHER=${PROJECT_SOURCE_DIR}/tests/support/run-test-entry"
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
