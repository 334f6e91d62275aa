# SPDX-License-Identifier: GPL-3.0-or-later
# Nettle (its SHA-256, for verification) linked statically into the Windows
# programs; scripts/nettle-for-windows makes it from Debian's nettle source
# package. The target stands in for the pkg-config one of the Linux build.
set(_nettle_dir ${QUILLBRIDGE_NETTLE_FOR_WINDOWS})
if(NOT EXISTS ${_nettle_dir}/lib/libnettle.a OR NOT EXISTS ${_nettle_dir}/include/nettle/sha2.h)
  message(FATAL_ERROR "QUILLBRIDGE_NETTLE_FOR_WINDOWS: no lib/libnettle.a and include/nettle/sha2.h in ${_nettle_dir}")
endif()

add_library(quillbridge_nettle STATIC IMPORTED GLOBAL)
set_target_properties(quillbridge_nettle PROPERTIES
  IMPORTED_LOCATION ${_nettle_dir}/lib/libnettle.a
  INTERFACE_INCLUDE_DIRECTORIES ${_nettle_dir}/include)
add_library(Nettle::Nettle ALIAS quillbridge_nettle)
