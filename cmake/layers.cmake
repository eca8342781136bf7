# The layering of src/. Each library is a folder and a target that exports only its own headers,
# spelled from its folder ("ledger/ledgerservice.h"). Nothing includes upward or includes a library
# that it does not link, and a library below the windows links no Qt Widgets and includes none of
# its headers. Checked when the build is configured and again at every full build (target `layers`),
# so a wrong include fails the build instead of waiting for a review. The rule table is in
# src/CMakeLists.txt; cmake/layercheck.cmake reads the files.

# Every header that a Qt module installs, by the name an include writes (QWidget, qmessagebox.h).
function(_kestrilan_headers_of module out)
    get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
    set(names)
    foreach(dir IN LISTS dirs)
        if(dir MATCHES "/Qt${module}$" AND IS_DIRECTORY "${dir}")
            file(GLOB found RELATIVE "${dir}" "${dir}/*")
            list(APPEND names ${found})
        endif()
    endforeach()
    set(${out} ${names} PARENT_SCOPE)
endfunction()

_kestrilan_headers_of(Widgets _kestrilan_widgets_headers)
if(NOT _kestrilan_widgets_headers)
    message(FATAL_ERROR "layers: Qt Widgets' header folder was not found, so the layer check cannot run")
endif()
# A name that Qt Core or Gui installs too is theirs, not the widgets'.
_kestrilan_headers_of(Core _kestrilan_core_headers)
_kestrilan_headers_of(Gui _kestrilan_gui_headers)
list(REMOVE_ITEM _kestrilan_widgets_headers ${_kestrilan_core_headers} ${_kestrilan_gui_headers})

# Everything that `target` links, directly or through the public links of what it links.
function(_kestrilan_link_closure target out)
    get_target_property(direct ${target} LINK_LIBRARIES)
    set(seen)
    set(pending)
    if(direct)
        set(pending ${direct})
    endif()
    while(pending)
        list(POP_FRONT pending current)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(TARGET ${current} AND NOT current MATCHES "^Qt6?::")
            get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
            if(interface)
                list(APPEND pending ${interface})
            endif()
        endif()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

# Fails the configure step when `target` links Qt Widgets (or Charts, which stands on it) through
# anything it links; its files' includes are read by the layer check.
function(kestrilan_check_no_widgets target)
    set(seen)
    set(pending ${target})
    while(pending)
        list(POP_FRONT pending current)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" current "${current}")
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current MATCHES "^Qt6?::(Widgets|Charts)$")
            message(FATAL_ERROR "layers: ${target} links ${current}; a library below the windows links no Qt Widgets")
        endif()
        if(NOT TARGET ${current} OR current MATCHES "^Qt6?::")
            continue()
        endif()
        get_target_property(type ${current} TYPE)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(direct ${current} LINK_LIBRARIES)
            if(direct)
                list(APPEND pending ${direct})
            endif()
        endif()
        get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
        if(interface)
            list(APPEND pending ${interface})
        endif()
    endwhile()
endfunction()

# Exports the headers of `folder` (relative to src/, "." for src/ itself) as the public headers of
# `target`, under the same spelling: a folder of links in the build tree, so that a library that
# links `target` sees these headers and no others of src/.
function(kestrilan_export_headers target folder)
    set(root "${CMAKE_BINARY_DIR}/include/${target}")
    if(folder STREQUAL ".")
        set(destination "${root}")
        set(source "${KESTRILAN_SOURCE_ROOT}")
    else()
        set(destination "${root}/${folder}")
        set(source "${KESTRILAN_SOURCE_ROOT}/${folder}")
    endif()
    # A header added or removed by anyone reconfigures the build, which brings the links in step.
    file(GLOB headers CONFIGURE_DEPENDS "${source}/*.h")
    file(MAKE_DIRECTORY "${destination}")
    file(GLOB links "${destination}/*.h")
    foreach(link IN LISTS links)
        get_filename_component(name "${link}" NAME)
        if(NOT "${source}/${name}" IN_LIST headers)
            file(REMOVE "${link}")
        endif()
    endforeach()
    foreach(header IN LISTS headers)
        get_filename_component(name "${header}" NAME)
        if(NOT EXISTS "${destination}/${name}")
            file(CREATE_LINK "${header}" "${destination}/${name}" SYMBOLIC)
        endif()
    endforeach()
    target_include_directories(${target} PUBLIC "${root}")
endfunction()

# One row of the rule table: the library in `folder` is built as `target` and may include the
# libraries of the folders that follow. A library whose target does not exist is left out.
function(kestrilan_layer folder target)
    set_property(GLOBAL APPEND PROPERTY KESTRILAN_LAYERS "${folder}")
    set_property(GLOBAL PROPERTY KESTRILAN_LAYER_TARGET_${folder} "${target}")
    set_property(GLOBAL PROPERTY KESTRILAN_LAYER_ALLOWED_${folder} "${ARGN}")
endfunction()

# Writes the rule table with what each library links, checks the tree now, and adds the target
# `layers` that checks it again at every full build (files come and go between configures).
function(kestrilan_check_layers)
    get_property(folders GLOBAL PROPERTY KESTRILAN_LAYERS)
    set(libraries)
    set(text "# Written by cmake/layers.cmake when the build is configured; read by cmake/layercheck.cmake.\n")
    foreach(folder IN LISTS folders)
        get_property(target GLOBAL PROPERTY KESTRILAN_LAYER_TARGET_${folder})
        if(TARGET ${target})
            list(APPEND libraries "${folder}")
        endif()
    endforeach()
    foreach(folder IN LISTS libraries)
        get_property(target GLOBAL PROPERTY KESTRILAN_LAYER_TARGET_${folder})
        get_property(allowed GLOBAL PROPERTY KESTRILAN_LAYER_ALLOWED_${folder})
        foreach(other IN LISTS allowed)
            if(NOT other IN_LIST folders)
                message(FATAL_ERROR "layers: ${folder} may include '${other}', which is no library of the table")
            endif()
        endforeach()
        # The libraries of the table that it links, by their folders.
        _kestrilan_link_closure(${target} closure)
        set(linked)
        foreach(other IN LISTS libraries)
            get_property(other_target GLOBAL PROPERTY KESTRILAN_LAYER_TARGET_${other})
            if(other_target IN_LIST closure)
                list(APPEND linked "${other}")
            endif()
        endforeach()
        set(below_windows FALSE)
        if(NOT closure MATCHES "(^|;)Qt6?::(Widgets|Charts)(;|$)")
            set(below_windows TRUE)
        endif()
        _kestrilan_check_sources(${target} "${folder}" "${libraries}")
        string(APPEND text
            "set(LAYERS_TARGET_${folder} \"${target}\")\n"
            "set(LAYERS_ALLOWED_${folder} \"${allowed}\")\n"
            "set(LAYERS_LINKED_${folder} \"${linked}\")\n"
            "set(LAYERS_NO_WIDGETS_${folder} ${below_windows})\n")
    endforeach()
    string(APPEND text
        "set(LAYERS_LIBRARIES \"${libraries}\")\n"
        "set(LAYERS_WIDGET_HEADERS \"${_kestrilan_widgets_headers}\")\n")
    set(rules "${CMAKE_BINARY_DIR}/layers-rules.cmake")
    file(CONFIGURE OUTPUT "${rules}" CONTENT "${text}" @ONLY)

    include("${PROJECT_SOURCE_DIR}/cmake/layercheck.cmake")
    kestrilan_run_layer_check("${KESTRILAN_SOURCE_ROOT}" "${rules}")
    add_custom_target(layers ALL
        COMMAND "${CMAKE_COMMAND}" -DLAYERS_SOURCE=${KESTRILAN_SOURCE_ROOT} -DLAYERS_RULES=${rules}
                -P "${PROJECT_SOURCE_DIR}/cmake/layercheck.cmake"
        COMMENT "Checking who includes whom in src/"
        VERBATIM)
endfunction()

# Fails when a source file of `target` lies outside its library's folder (a file listed in the
# wrong target's CMakeLists), since the layer check judges a file by its folder.
function(_kestrilan_check_sources target folder libraries)
    get_target_property(sources ${target} SOURCES)
    get_target_property(base ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(h|cpp)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE BASE_DIR "${base}")
        file(RELATIVE_PATH relative "${KESTRILAN_SOURCE_ROOT}" "${path}")
        if(relative MATCHES "^\\.\\./")
            continue()
        endif()
        # The folder's own library: the longest library folder that holds the file.
        get_filename_component(dir "${relative}" DIRECTORY)
        set(owner ".")
        foreach(other IN LISTS libraries)
            if(dir STREQUAL other OR dir MATCHES "^${other}/")
                string(LENGTH "${other}" length)
                string(LENGTH "${owner}" owner_length)
                if(owner STREQUAL "." OR length GREATER owner_length)
                    set(owner "${other}")
                endif()
            endif()
        endforeach()
        if(NOT owner STREQUAL folder)
            message(FATAL_ERROR "layers: ${relative} is built in ${target}, but its folder is the library ${owner}'s")
        endif()
    endforeach()
endfunction()
