# SPDX-License-Identifier: GPL-2.0-or-later
# Copies the 8x8 CP437 glyph table out of SDL2_gfx's font header into a C++
# array of our own, so that the screen model compiles no SDL header.
get_filename_component(out_dir "${OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(READ "${HEADER}" text)
string(FIND "${text}" "gfxPrimitivesFontdata[" begin)
if(begin EQUAL -1)
  message(FATAL_ERROR "No 8x8 font table in ${HEADER}: install libsdl2-gfx-dev (make deps)")
endif()
string(SUBSTRING "${text}" ${begin} -1 text)
string(FIND "${text}" "};" end)
string(SUBSTRING "${text}" 0 ${end} body)
# The table's bytes are the hexadecimal numbers followed by a comma; the
# comments beside them name the glyphs with numbers of their own.
string(REGEX MATCHALL "0x[0-9a-fA-F][0-9a-fA-F]," bytes "${body}")
string(REPLACE "," "" bytes "${bytes}")
list(LENGTH bytes count)
if(NOT count EQUAL 2048)
  message(FATAL_ERROR "The 8x8 font table in ${HEADER} has ${count} bytes, not 2048")
endif()
list(JOIN bytes "," joined)
file(WRITE "${OUT}" "// Generated from ${HEADER}; do not edit.\n#include <cstdint>\nnamespace talverno::console {\nextern const std::uint8_t kFont8x8[2048] = {${joined}};\n}\n")
