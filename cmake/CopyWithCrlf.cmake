# SPDX-License-Identifier: GPL-3.0-or-later
# Copies the text file FROM to TO with CR LF line ends:
#   cmake -DFROM=in.txt -DTO=out.txt -P cmake/CopyWithCrlf.cmake
file(READ ${FROM} _text)
string(REPLACE "\r\n" "\n" _text "${_text}")
string(REPLACE "\n" "\r\n" _text "${_text}")
file(WRITE ${TO} "${_text}")
