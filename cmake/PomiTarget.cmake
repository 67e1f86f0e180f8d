# Compile policy shared by every pomi target: warnings, warnings-as-errors in CI, sanitizers,
# fuzzing coverage.
function(pomi_target_defaults target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion)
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
