# Every header under src/ compiles on its own. Each is the one include of a unit of its own
# (<build>/header-check/<path>.cpp), checked for syntax only (-fsyntax-only) with the
# libraries of the target that compiles it, and without the precompiled header, which
# would lend a header what it forgot to include. The units of a target are an object
# library, <target>_headers, in the build with the tests (tessal_headers builds them all):
# ninja runs them side by side with the rest, again only when a header they read changes,
# and the compiler cache keeps the checks that passed for another build folder. A check
# leaves an empty object behind (cmake/tessal-syntax-only), so that ninja knows it is done.
# A header that no target checks fails the configuration (tessal_check_every_header).

set(TESSAL_SYNTAX_ONLY "${CMAKE_CURRENT_LIST_DIR}/tessal-syntax-only")

# The header-check targets of `target`: `HEADERS`, with the usage requirements of
# `LIBRARIES` and the include folders `INCLUDES`.
function(tessal_check_headers target)
  cmake_parse_arguments(ARG "" "" "HEADERS;LIBRARIES;INCLUDES" ${ARGN})
  if(NOT TESSAL_BUILD_TESTS OR NOT ARG_HEADERS)
    return()
  endif()
  set(units)
  foreach(header IN LISTS ARG_HEADERS)
    file(RELATIVE_PATH relative "${PROJECT_SOURCE_DIR}/src" "${header}")
    set(unit "${PROJECT_BINARY_DIR}/header-check/${relative}.cpp")
    file(CONFIGURE OUTPUT "${unit}" CONTENT "#include \"${relative}\"\n" @ONLY)
    list(APPEND units "${unit}")
  endforeach()
  set(check ${target}_headers)
  add_library(${check} OBJECT ${units})
  target_include_directories(${check} PRIVATE "${PROJECT_SOURCE_DIR}/src" ${ARG_INCLUDES})
  target_link_libraries(${check} PRIVATE ${ARG_LIBRARIES})
  target_compile_options(${check} PRIVATE -fsyntax-only)
  set(launcher "${TESSAL_SYNTAX_ONLY}" ${CMAKE_CXX_COMPILER_LAUNCHER})
  set_target_properties(${check} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF CXX_COMPILER_LAUNCHER "${launcher}")
  if(NOT TARGET tessal_headers)
    add_custom_target(tessal_headers ALL)
  endif()
  add_dependencies(tessal_headers ${check})
  set_property(GLOBAL APPEND PROPERTY TESSAL_CHECKED_HEADERS ${ARG_HEADERS})
endfunction()

# Fails the configuration when a header under src/ is in no target's check.
function(tessal_check_every_header)
  if(NOT TESSAL_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/src/*.h" "${PROJECT_SOURCE_DIR}/src/*.hpp")
  get_property(checked GLOBAL PROPERTY TESSAL_CHECKED_HEADERS)
  if(checked)
    list(REMOVE_ITEM headers ${checked})
  endif()
  if(headers)
    list(JOIN headers "\n  " unchecked)
    message(FATAL_ERROR "No target checks that these headers compile on their own "
                        "(tessal_check_headers in cmake/TessalHeaderCheck.cmake):\n  ${unchecked}")
  endif()
endfunction()
