# Inputs fetched by scripts/setup into a cache outside the repository.
set(VELKARIS_DEPS_DIR "$ENV{VELKARIS_DEPS_DIR}" CACHE PATH "Folder with the fetched build inputs")
if(NOT VELKARIS_DEPS_DIR)
    if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
        set(VELKARIS_DEPS_DIR "$ENV{XDG_CACHE_HOME}/velkaris-deps" CACHE PATH "" FORCE)
    else()
        set(VELKARIS_DEPS_DIR "$ENV{HOME}/.cache/velkaris-deps" CACHE PATH "" FORCE)
    endif()
endif()

set(SQLITE3MC_DIR "${VELKARIS_DEPS_DIR}/sqlite3mc/deps/sqlite3")
if(NOT EXISTS "${SQLITE3MC_DIR}/sqlite3.c" OR NOT EXISTS "${VELKARIS_DEPS_DIR}/sqlite3mc/.verified")
    message(FATAL_ERROR "The SQLite3 Multiple Ciphers amalgamation is missing from ${SQLITE3MC_DIR}; "
                        "run scripts/setup first.")
endif()

# The encrypted database engine, compiled with our own choices rather than the
# Node binding's: FTS5 and JSON kept, double-quoted string literals off, hidden
# symbols so nothing else in the process can bind to it by accident.
add_library(sqlite3mc STATIC "${SQLITE3MC_DIR}/sqlite3.c")
target_include_directories(sqlite3mc SYSTEM PUBLIC "${SQLITE3MC_DIR}")
target_compile_definitions(sqlite3mc PRIVATE
    SQLITE_THREADSAFE=1
    SQLITE_DQS=0
    SQLITE_DEFAULT_MEMSTATUS=0
    SQLITE_ENABLE_FTS5
    SQLITE_ENABLE_MATH_FUNCTIONS
    SQLITE_ENABLE_COLUMN_METADATA
    SQLITE_OMIT_DEPRECATED
    SQLITE_OMIT_LOAD_EXTENSION
    SQLITE_TEMP_STORE=2
    SQLITE_USE_URI=0
    HAVE_USLEEP=1)
target_compile_options(sqlite3mc PRIVATE -w -fvisibility=hidden -g0)
set_target_properties(sqlite3mc PROPERTIES C_VISIBILITY_PRESET hidden)
find_package(Threads REQUIRED)
target_link_libraries(sqlite3mc PUBLIC Threads::Threads ${CMAKE_DL_LIBS} m)

# Packaged font families, embedded into the application library.
set(VELKARIS_FONT_FILES "")
foreach(_face exo-latin-400-normal exo-latin-500-normal exo-latin-600-normal exo-latin-700-normal
              exo-latin-ext-400-normal exo-latin-ext-600-normal)
    list(APPEND VELKARIS_FONT_FILES "${VELKARIS_DEPS_DIR}/font-exo/files/${_face}.woff")
endforeach()
# The wordmark draws with the thin (200) and heavy (800) faces.
foreach(_face oxanium-latin-200-normal oxanium-latin-400-normal oxanium-latin-600-normal oxanium-latin-700-normal
              oxanium-latin-800-normal oxanium-latin-ext-400-normal oxanium-latin-ext-700-normal)
    list(APPEND VELKARIS_FONT_FILES "${VELKARIS_DEPS_DIR}/font-oxanium/files/${_face}.woff")
endforeach()
# The word cloud draws tags at 600 and words at 400. Only the latin subset (it
# holds Latin-1, so German letters too): registered beside it, the latin-ext
# file of the same family and weight, which lacks A-Z, is picked for plain
# letters and they fall back to another font.
foreach(_face barlow-condensed-latin-400-normal barlow-condensed-latin-600-normal)
    list(APPEND VELKARIS_FONT_FILES "${VELKARIS_DEPS_DIR}/font-barlow-condensed/files/${_face}.woff")
endforeach()
foreach(_f IN LISTS VELKARIS_FONT_FILES)
    if(NOT EXISTS "${_f}")
        message(FATAL_ERROR "Font file ${_f} is missing; run scripts/setup first.")
    endif()
endforeach()

# The icon font (Debian package fonts-material-design-icons-iconfont): its TTF
# is embedded, and its code point list becomes the name table at build time.
find_file(VELKARIS_ICON_FONT_TTF MaterialIcons-Regular.ttf
    PATHS /usr/share/fonts/truetype/material-design-icons-iconfont NO_DEFAULT_PATH)
find_file(VELKARIS_ICON_FONT_CODEPOINTS _variables.scss
    PATHS /usr/share/fonts-material-design-icons-iconfont/scss NO_DEFAULT_PATH)
if(NOT VELKARIS_ICON_FONT_TTF OR NOT VELKARIS_ICON_FONT_CODEPOINTS)
    message(FATAL_ERROR "The icon font package (fonts-material-design-icons-iconfont) is missing; "
                        "run scripts/setup first.")
endif()

# The standard English word list of recovery phrases (Debian package
# python3-mnemonic), turned into a table at build time.
find_file(VELKARIS_BIP39_ENGLISH english.txt
    PATHS /usr/lib/python3/dist-packages/mnemonic/wordlist NO_DEFAULT_PATH)
if(NOT VELKARIS_BIP39_ENGLISH)
    message(FATAL_ERROR "The recovery phrase word list (python3-mnemonic) is missing; run scripts/setup first.")
endif()
