# SPDX-License-Identifier: GPL-3.0-or-later
# What a cross build cannot find among the target's libraries, taken from the
# build machine's Debian packages as sources: CLI11 and nlohmann-json (headers
# only) and GoogleTest (built for the target with the tests).

# CLI11's headers live in the build machine's /usr/include, which must not be
# on the target's include path: a folder of the build tree points at them.
find_path(QUILLBRIDGE_CLI11_ROOT CLI/CLI.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUILLBRIDGE_CLI11_ROOT)
  message(FATAL_ERROR "CLI11's headers (CLI/CLI.hpp) not found: install libcli11-dev")
endif()
set(_cli11_include ${CMAKE_BINARY_DIR}/cli11-include)
file(MAKE_DIRECTORY ${_cli11_include})
file(CREATE_LINK ${QUILLBRIDGE_CLI11_ROOT}/CLI ${_cli11_include}/CLI SYMBOLIC)
add_library(quillbridge_cli11 INTERFACE)
target_include_directories(quillbridge_cli11 SYSTEM INTERFACE ${_cli11_include})
add_library(CLI11::CLI11 ALIAS quillbridge_cli11)

# nlohmann-json the same way.
find_path(QUILLBRIDGE_JSON_ROOT nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT QUILLBRIDGE_JSON_ROOT)
  message(FATAL_ERROR "nlohmann-json's headers (nlohmann/json.hpp) not found: install nlohmann-json3-dev")
endif()
set(_json_include ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${_json_include})
file(CREATE_LINK ${QUILLBRIDGE_JSON_ROOT}/nlohmann ${_json_include}/nlohmann SYMBOLIC)
add_library(quillbridge_json INTERFACE)
target_include_directories(quillbridge_json SYSTEM INTERFACE ${_json_include})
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
