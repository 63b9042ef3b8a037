# Warnings on for our own targets only. They become errors where a build asks
# for it with -DCMAKE_COMPILE_WARNING_AS_ERROR=ON (our scripts and CI do), never
# by default: a newer compiler's new warnings must not break a user's build.
function(rezuro_warnings target)
    if(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    else()
        target_compile_options(${target} PRIVATE -Wall -Wextra)
    endif()
endfunction()
