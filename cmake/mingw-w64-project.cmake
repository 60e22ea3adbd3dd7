# Cross builds with MinGW-w64 inside a native build. The native compiler cannot build Windows
# programs, so each cross build is a project of its own (ExternalProject) using mingw-w64.cmake.
include_guard(GLOBAL)
include(ExternalProject)

# find_mingw_w64_cxx(<var> <arch>)
# Sets <var> to the MinGW-w64 C++ compiler for <arch> (i686 or x86_64), or to a false value. The
# result is cached per arch, so switching the arch looks again instead of reusing the other one.
function(find_mingw_w64_cxx var arch)
    find_program(MINGW_W64_CXX_${arch} NAMES ${arch}-w64-mingw32-g++-win32 ${arch}-w64-mingw32-g++)
    set(${var} ${MINGW_W64_CXX_${arch}} PARENT_SCOPE)
endfunction()

# add_mingw_w64_project(<target> ARCH <arch> SOURCE_DIR <dir> BINARY_DIR <dir> RUNTIME_DIR <dir>
#                       [BYPRODUCTS <file>...] [CMAKE_ARGS <arg>...])
# Builds <dir> for Windows on <arch> with every build, putting its programs into RUNTIME_DIR.
# MinSizeRel: the programs run from installation media.
function(add_mingw_w64_project target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "ARCH;SOURCE_DIR;BINARY_DIR;RUNTIME_DIR"
                          "BYPRODUCTS;CMAKE_ARGS")
    ExternalProject_Add(${target}
        SOURCE_DIR ${arg_SOURCE_DIR}
        BINARY_DIR ${arg_BINARY_DIR}
        CMAKE_ARGS
            -DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_FUNCTION_LIST_DIR}/mingw-w64.cmake
            -DMINGW_ARCH=${arg_ARCH}
            -DCMAKE_BUILD_TYPE=MinSizeRel
            -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${arg_RUNTIME_DIR}
            ${arg_CMAKE_ARGS}
        # The sources are not tracked by the outer build; the inner one decides what is stale.
        BUILD_ALWAYS ON
        INSTALL_COMMAND ""
        BUILD_BYPRODUCTS ${arg_BYPRODUCTS}
    )
endfunction()
