# SPDX-License-Identifier: GPL-3.0-or-later
# libcurl linked statically into the Windows build of the console tool, with
# Schannel for TLS (Windows' own, so no further library comes along);
# scripts/curl-for-windows makes it from Debian's curl source package. The
# target stands in for find_package(CURL)'s CURL::libcurl.
set(_curl_dir ${QUILLBRIDGE_CURL_FOR_WINDOWS})
if(NOT EXISTS ${_curl_dir}/lib/libcurl.a OR NOT EXISTS ${_curl_dir}/include/curl/curl.h)
  message(FATAL_ERROR "QUILLBRIDGE_CURL_FOR_WINDOWS: no lib/libcurl.a and include/curl/curl.h in ${_curl_dir}")
endif()

add_library(quillbridge_curl STATIC IMPORTED GLOBAL)
set_target_properties(quillbridge_curl PROPERTIES
  IMPORTED_LOCATION ${_curl_dir}/lib/libcurl.a
  INTERFACE_INCLUDE_DIRECTORIES ${_curl_dir}/include
  INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB
  # Winsock, Schannel's security support, the certificate store, random bytes.
  INTERFACE_LINK_LIBRARIES "ws2_32;crypt32;secur32;bcrypt;advapi32;iphlpapi")
add_library(CURL::libcurl ALIAS quillbridge_curl)
