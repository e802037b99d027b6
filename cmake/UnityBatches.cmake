# Compiles a target's sources in batches: each generated batch file includes a
# few of the target's .cpp files, so the heavy headers (Qt, QCoro, GoogleTest)
# are parsed once per batch instead of once per file.
#
# CMake's own unity build names the included files by absolute path; the batch
# files would then differ between two clones of the project, and the compiler
# cache could not serve one clone from the other. These batch files name each
# source relative to an include folder of the target, so they are the same
# bytes in every clone.
#
# Files in one batch share one translation unit: names in their anonymous
# namespaces must differ. Batches mix areas (the first two folders, such as
# features/home or core/database) only where a target asks for it (the test
# suites, whose folders are small); the library's batches never do, so a file
# added in one feature never shares a batch with another feature's code.
#
# Sources that include their own moc output ("x.moc") stay single: automoc
# only sees the files the target lists.
option(VELKARIS_UNITY_BUILD "Compile sources in batches (faster cold builds)" ON)

# In a batch every source is an included file, and g++ then warns about any
# class that holds a type from an anonymous namespace (coroutine frames do so
# all the time); that warning is meant for real headers, not for sources.
if(VELKARIS_UNITY_BUILD)
    target_compile_options(velkaris_flags INTERFACE -Wno-subobject-linkage)
endif()

# The area a source belongs to: its first two folders below the include root
# ("features/home", "core/database"), or its folder when it lies higher.
function(_velkaris_unity_area out_var include_root src)
    file(RELATIVE_PATH rel ${include_root} ${src})
    get_filename_component(folder ${rel} DIRECTORY)
    string(REGEX MATCH "^[^/]+(/[^/]+)?" area "${folder}")
    set(${out_var} "${area}" PARENT_SCOPE)
endfunction()

# velkaris_unity_sources(OUT_VAR TARGET_NAME INCLUDE_ROOT BATCH_SIZE [PACK_AREAS] SOURCES...)
# Sets OUT_VAR to the list to compile in place of SOURCES. With PACK_AREAS a
# batch may hold several whole areas that together stay within BATCH_SIZE
# files; an area never splits across batches unless it is larger than that.
function(velkaris_unity_sources out_var name include_root batch_size)
    set(sources ${ARGN})
    set(pack_areas OFF)
    if(sources)
        list(GET sources 0 first)
        if(first STREQUAL "PACK_AREAS")
            set(pack_areas ON)
            list(REMOVE_AT sources 0)
        endif()
    endif()
    if(NOT VELKARIS_UNITY_BUILD)
        set(${out_var} ${sources} PARENT_SCOPE)
        return()
    endif()
    set(result "")
    set(batchable "")
    foreach(src IN LISTS sources)
        if(NOT src MATCHES "\\.cpp$")
            list(APPEND result ${src})
            continue()
        endif()
        file(STRINGS ${src} own_moc REGEX "^#include \"[^\"]+\\.moc\"")
        if(own_moc)
            list(APPEND result ${src})
        else()
            list(APPEND batchable ${src})
        endif()
    endforeach()
    list(SORT batchable)

    # The batches as lists of sources joined by "|": each area cut into
    # pieces of at most batch_size files, then (PACK_AREAS) neighbouring
    # pieces of small areas joined while they fit.
    set(pieces "")
    set(piece "")
    set(count 0)
    set(last_area "")
    foreach(src IN LISTS batchable)
        _velkaris_unity_area(area ${include_root} ${src})
        if(count GREATER 0 AND (count EQUAL batch_size OR NOT area STREQUAL last_area))
            list(APPEND pieces "${piece}")
            set(piece "")
            set(count 0)
        endif()
        if(count EQUAL 0)
            set(piece "${src}")
        else()
            string(APPEND piece "|${src}")
        endif()
        math(EXPR count "${count} + 1")
        set(last_area "${area}")
    endforeach()
    if(count GREATER 0)
        list(APPEND pieces "${piece}")
    endif()
    set(batches "")
    if(pack_areas)
        set(batch "")
        set(batch_count 0)
        foreach(piece IN LISTS pieces)
            string(REPLACE "|" ";" piece_sources "${piece}")
            list(LENGTH piece_sources piece_count)
            math(EXPR joined "${batch_count} + ${piece_count}")
            if(batch_count GREATER 0 AND joined GREATER batch_size)
                list(APPEND batches "${batch}")
                set(batch "")
                set(batch_count 0)
            endif()
            if(batch_count EQUAL 0)
                set(batch "${piece}")
            else()
                string(APPEND batch "|${piece}")
            endif()
            math(EXPR batch_count "${batch_count} + ${piece_count}")
        endforeach()
        if(batch_count GREATER 0)
            list(APPEND batches "${batch}")
        endif()
    else()
        set(batches ${pieces})
    endif()

    set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity/${name})
    set(index 0)
    set(written "")
    foreach(batch IN LISTS batches)
        string(REPLACE "|" ";" batch_sources "${batch}")
        set(content "")
        foreach(src IN LISTS batch_sources)
            file(RELATIVE_PATH rel ${include_root} ${src})
            string(APPEND content "#include \"${rel}\"\n")
        endforeach()
        set(batch_file ${dir}/${name}_${index}.cpp)
        # CONFIGURE rewrites the file only when its text changes, so a
        # re-run of CMake does not rebuild every batch.
        file(CONFIGURE OUTPUT ${batch_file} CONTENT "// Generated: one compilation batch.\n${content}" @ONLY)
        list(APPEND result ${batch_file})
        list(APPEND written ${batch_file})
        math(EXPR index "${index} + 1")
    endforeach()
    # Batches left over from a run with more sources would be stale but harmless;
    # remove them so the folder mirrors the build.
    file(GLOB old ${dir}/*.cpp)
    foreach(f IN LISTS old)
        if(NOT f IN_LIST written)
            file(REMOVE ${f})
        endif()
    endforeach()
    set(${out_var} ${result} PARENT_SCOPE)
endfunction()
