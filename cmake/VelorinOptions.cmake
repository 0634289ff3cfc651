# Compiler settings for our own code. Third-party code (GoogleTest) gets none of them.

# The star field's arithmetic runs in the x87 extended format (a 64-bit significand): long
# double must be that format, or the frames come out different. Stop here, saying why, rather
# than deep inside a compile.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
    #include <limits>
    static_assert(std::numeric_limits<long double>::digits == 64);
    int main() { return 0; }
]] VELORIN_HAVE_X87_LONG_DOUBLE)
if(NOT VELORIN_HAVE_X87_LONG_DOUBLE)
    message(FATAL_ERROR
        "Velorin's star field needs long double to be the x87 80-bit extended format, as it is "
        "with GCC and Clang on x86 and x86-64 (Linux, and MinGW for 32-bit Windows). This "
        "compiler's long double is another format (${CMAKE_CXX_COMPILER_ID} for "
        "${CMAKE_SYSTEM_PROCESSOR}).")
endif()

# Warnings: ours to keep clean, a packager's to turn down. They become errors only where asked
# for (CMAKE_COMPILE_WARNING_AS_ERROR, set by the presets and CI).
add_library(velorin_warnings INTERFACE)
target_compile_options(velorin_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion)

# What the star field's exactness needs: its arithmetic neither fused nor reordered. These come
# after any flags of the user's, so none of those can take them away.
add_library(velorin_exactness INTERFACE)
target_compile_options(velorin_exactness INTERFACE -fno-fast-math -ffp-contract=off)
# (Emscripten names WebAssembly x86 too.)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" AND NOT EMSCRIPTEN)
    # 32-bit x86: every floating-point operation on the x87 unit, whose precision control the
    # Windows host sets to 64 bits at start (MinGW has no start-up file for -mpc80).
    target_compile_options(velorin_exactness INTERFACE -mfpmath=387)
endif()

# Both, for every target of ours.
add_library(velorin_options INTERFACE)
target_link_libraries(velorin_options INTERFACE velorin_warnings velorin_exactness)
