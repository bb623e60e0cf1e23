# Writes the bytes of IN as a C++ array named NAME into OUT (run with cmake -P at build time).
file(READ "${IN}" hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR byte_count "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x..,){16})" "\\1\n  " bytes "${bytes}")
file(WRITE "${OUT}"
  "// Generated from ${SOURCE_NAME} at build time; do not edit.\n"
  "#include \"partition/boot_code.h\"\n\n"
  "static_assert(${byte_count} == mbr_boot_code_size, \"boot code size\");\n"
  "const unsigned char ${NAME}[${byte_count}] = {\n  ${bytes}\n};\n")
