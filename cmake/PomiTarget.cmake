# SPDX-License-Identifier: MIT
# Compile policy shared by every pomi target: warnings, warnings-as-errors in CI, hardening,
# build paths left out, sanitizers, fuzzing coverage.
function(pomi_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion)
    # One spelling of Qt's signal words, Q_SIGNALS, Q_SLOTS and Q_EMIT: glib, which libvips
    # brings in, uses "signals" as a name.
    target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        # Clang's -Wconversion also warns on sign changes, which GCC's does not for C++; the
        # fuzz build must accept what the GCC builds accept.
        target_compile_options(${target} PRIVATE -Wno-sign-conversion)
    endif()
    if(POMI_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    # The hardening of Debian's own builds (dpkg-buildflags with bindnow): stack protector, format
    # checks, checked string and memory functions, read-only relocations bound at start. The
    # sanitizers replace the checked functions themselves, and the checks need optimisation.
    target_compile_options(${target} PRIVATE -fstack-protector-strong -Wformat
                                             -Werror=format-security -Wdate-time)
    if(NOT POMI_SANITIZE)
        target_compile_definitions(${target} PRIVATE
                                   $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=2>)
    endif()
    target_link_options(${target} PRIVATE LINKER:-z,relro LINKER:-z,now)
    # Source files by their path in the repository and the build folder as ".", wherever the
    # checkout lies: in __FILE__, std::source_location and debug information alike, so that two
    # checkouts build the same bytes. For a build folder inside the checkout the later map wins.
    target_compile_options(${target} PRIVATE -ffile-prefix-map=${PROJECT_BINARY_DIR}=.
                                             -ffile-prefix-map=${PROJECT_SOURCE_DIR}/=)
    if(POMI_SANITIZE)
        target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                 -fno-sanitize-recover=undefined)
        target_link_options(${target} PRIVATE -fsanitize=address,undefined)
    endif()
    if(POMI_FUZZ)
        # Coverage for libFuzzer in every target; only the fuzz executables link its main.
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
endfunction()
