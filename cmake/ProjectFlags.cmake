# Flags for the project's own code; third-party sources keep theirs.
add_library(velkaris_flags INTERFACE)
target_compile_options(velkaris_flags INTERFACE
    -Wall -Wextra -Werror -Wno-error=deprecated-declarations -Wno-missing-field-initializers
    -fstack-protector-strong
    $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
target_compile_definitions(velkaris_flags INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_KEYWORDS
    VELKARIS_VERSION="${PROJECT_VERSION}"
    VELKARIS_BUILD_NUMBER="${VELKARIS_BUILD_NUMBER}")
target_link_options(velkaris_flags INTERFACE -Wl,-z,relro,-z,now)
