# Flags for the project's own code; third-party sources keep theirs.
add_library(velkaris_flags INTERFACE)
target_compile_options(velkaris_flags INTERFACE
    -Wall -Wextra -Werror -Wno-error=deprecated-declarations -Wno-missing-field-initializers
    -fstack-protector-strong)
# Source fortification replaces the checked library calls with its own, which
# the address sanitizer cannot see into; the sanitizer checks those calls itself.
if(NOT VELKARIS_SANITIZE)
    target_compile_options(velkaris_flags INTERFACE $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
endif()
target_compile_definitions(velkaris_flags INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    VELKARIS_VERSION="${PROJECT_VERSION}"
    VELKARIS_BUILD_NUMBER="${VELKARIS_BUILD_NUMBER}")
target_link_options(velkaris_flags INTERFACE -Wl,-z,relro,-z,now)

if(VELKARIS_SANITIZE)
    # No recovery: an undefined-behaviour report ends the test like a crash.
    # The instrumentation hides initialisations from g++'s flow analysis, which
    # then reports "may be used uninitialized" inside library headers (the big
    # integers' limbs); the Release build keeps that warning an error.
    target_compile_options(velkaris_flags INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -Wno-error=maybe-uninitialized)
    target_link_options(velkaris_flags INTERFACE -fsanitize=address,undefined)
endif()
