# Compiler settings for our own code. Third-party code (GoogleTest) gets none of them.

# The star field's arithmetic runs in the x87 extended format (a 64-bit significand). Where long
# double is that format the hardware does it, unless VELORIN_SOFT_EXTENDED asks for the software
# type with the same bits; everywhere else the software type it is.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
    #include <limits>
    static_assert(std::numeric_limits<long double>::digits == 64);
    int main() { return 0; }
]] VELORIN_HAVE_X87_LONG_DOUBLE)
option(VELORIN_SOFT_EXTENDED "The star field's extended arithmetic in software, not on the x87 unit"
    OFF)
if(NOT VELORIN_HAVE_X87_LONG_DOUBLE AND NOT VELORIN_SOFT_EXTENDED)
    message(STATUS "long double is not the x87 extended format here: the star field's "
        "arithmetic runs in software")
    set(VELORIN_SOFT_EXTENDED ON CACHE BOOL "" FORCE)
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
