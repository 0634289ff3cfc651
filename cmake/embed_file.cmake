# Writes a C++ source holding a file's bytes as an array, for data a program carries inside it.
#   cmake -DINPUT=file -DOUTPUT=source.cpp -DNAME=identifier -DNAMESPACE=ns -P embed_file.cmake
file(READ "${INPUT}" bytes HEX)
string(LENGTH "${bytes}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
# Lines of 16 bytes keep the file readable by tools that dislike very long lines.
string(REGEX REPLACE "((0x..,){16})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\n"
    "namespace ${NAMESPACE} {\nextern const unsigned char ${NAME}[] = {\n${bytes}\n};\n"
    "extern const std::size_t ${NAME}Size = ${size};\n} // namespace ${NAMESPACE}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
