# Compile policy shared by every pomi target: warnings, warnings-as-errors in CI, sanitizers,
# fuzzing coverage.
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
