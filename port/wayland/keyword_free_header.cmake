# A generated protocol header made fit for C++: the layer shell names a parameter "namespace",
# which C++ keeps for itself. Run as cmake -DFILE=header -P keyword_free_header.cmake.
file(READ "${FILE}" text)
string(REGEX REPLACE "([ *])namespace([,)])" "\\1name_space\\2" text "${text}")
file(WRITE "${FILE}" "${text}")
