# SPDX-License-Identifier: GPL-3.0-or-later
# What a cross build cannot find among the target's libraries, taken from the
# build machine's Debian packages as sources: CLI11 and nlohmann-json (headers
# only) and GoogleTest (built for the target with the tests).

# Headers of the build machine's /usr/include, which must not be on the
# target's include path: a folder of the build tree points at the one folder
# of them that is wanted, and an interface target carries it.
function(quillbridge_host_headers target header folder package)
  find_path(_root ${header} PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  if(NOT _root)
    message(FATAL_ERROR "${header} not found: install ${package}")
  endif()
  set(_include ${CMAKE_BINARY_DIR}/host-include/${target})
  file(MAKE_DIRECTORY ${_include})
  file(CREATE_LINK ${_root}/${folder} ${_include}/${folder} SYMBOLIC)
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${_include})
endfunction()

quillbridge_host_headers(quillbridge_cli11 CLI/CLI.hpp CLI libcli11-dev)
add_library(CLI11::CLI11 ALIAS quillbridge_cli11)
quillbridge_host_headers(quillbridge_json nlohmann/json.hpp nlohmann nlohmann-json3-dev)
add_library(nlohmann_json::nlohmann_json ALIAS quillbridge_json)

if(BUILD_TESTING)
  set(QUILLBRIDGE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's source tree")
  if(NOT EXISTS ${QUILLBRIDGE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest's source not found in ${QUILLBRIDGE_GOOGLETEST_SOURCE}: install googletest")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # Gives GTest::gtest, GTest::gmock and GTest::gtest_main.
  add_subdirectory(${QUILLBRIDGE_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
endif()
