# Patched copies of individual JUCE modules.
#
# A module with a fault in the installed framework is copied into the build
# folder at configure time and our patches are applied to the copy. Every
# target defined after kestrova_patch_juce_module() compiles against the copy
# (its folder comes first on the include path of the calling directory and the
# module's sources are taken from it), so each binary holds one definition of
# the module. Every other module still comes from the installed framework.
#
# KESTROVA_PATCHED_JUCE_MODULES_DIR is the folder holding the copies; a target
# defined elsewhere can put it first with
#     target_include_directories(<target> BEFORE PRIVATE "${KESTROVA_PATCHED_JUCE_MODULES_DIR}")

set(KESTROVA_PATCHED_JUCE_MODULES_DIR "${CMAKE_BINARY_DIR}/patched-juce-modules")

find_program(KESTROVA_PATCH_PROGRAM patch REQUIRED)

# kestrova_patch_juce_module(<module> PATCHES <file>...)
function(kestrova_patch_juce_module module)
    cmake_parse_arguments(ARG "" "" "PATCHES" ${ARGN})

    if(NOT TARGET ${module})
        message(FATAL_ERROR "${module} is not a JUCE module known to this build")
    endif()

    get_target_property(modules_dir ${module} INTERFACE_JUCE_MODULE_PATH)
    set(original "${modules_dir}/${module}")
    set(copy "${KESTROVA_PATCHED_JUCE_MODULES_DIR}/${module}")
    set(stamp_file "${KESTROVA_PATCHED_JUCE_MODULES_DIR}/${module}.stamp")

    # The copy is remade whenever the installed module or a patch changes.
    file(SHA256 "${original}/${module}.h" stamp)
    foreach(patch_file IN LISTS ARG_PATCHES)
        file(SHA256 "${patch_file}" patch_hash)
        string(APPEND stamp " ${patch_hash}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${patch_file}")
    endforeach()

    set(previous_stamp "")
    if(EXISTS "${stamp_file}")
        file(READ "${stamp_file}" previous_stamp)
    endif()

    if(NOT previous_stamp STREQUAL stamp OR NOT EXISTS "${copy}/${module}.h")
        message(STATUS "Patching a copy of ${module}")
        set(staging "${KESTROVA_PATCHED_JUCE_MODULES_DIR}/${module}.staging")
        file(REMOVE_RECURSE "${staging}" "${copy}" "${stamp_file}")
        file(MAKE_DIRECTORY "${staging}")
        file(COPY "${original}/" DESTINATION "${staging}")

        foreach(patch_file IN LISTS ARG_PATCHES)
            execute_process(
                COMMAND "${KESTROVA_PATCH_PROGRAM}" -p1 --forward --batch --input "${patch_file}"
                WORKING_DIRECTORY "${staging}"
                RESULT_VARIABLE result
                OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "Could not apply ${patch_file} to ${module}:\n${output}")
            endif()
        endforeach()

        file(RENAME "${staging}" "${copy}")
        file(WRITE "${stamp_file}" "${stamp}")
    endif()

    # The module's translation units come from the copy. The plug-in client
    # module hands its sources to a target for each plug-in format instead.
    set(source_targets ${module})
    if(module STREQUAL "juce_audio_plugin_client")
        foreach(kind Standalone Unity VST VST3 LV2 AAX AU AUv3 utils)
            if(TARGET ${module}_${kind})
                list(APPEND source_targets ${module}_${kind})
            endif()
        endforeach()
    endif()

    foreach(source_target IN LISTS source_targets)
        get_target_property(sources ${source_target} INTERFACE_SOURCES)
        if(NOT sources)
            continue()
        endif()
        set(patched_sources "")
        foreach(source IN LISTS sources)
            string(REPLACE "${original}/" "${copy}/" source "${source}")
            list(APPEND patched_sources "${source}")
        endforeach()
        set_property(TARGET ${source_target} PROPERTY INTERFACE_SOURCES "${patched_sources}")
    endforeach()

    # ...and so do its headers, ahead of the installed modules folder, for every
    # target of the calling directory and below, including those that reach the
    # module through another (the plug-in wrappers, the host tests).
    include_directories(BEFORE "${KESTROVA_PATCHED_JUCE_MODULES_DIR}")
endfunction()
