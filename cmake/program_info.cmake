# Who the programs say they are on Windows: version information (Explorer's Properties) and an
# application manifest, compiled into each .exe by windres, CMake's RC language for MinGW. The
# installer names the same publisher in Windows' list of programs.
set(VORNIC_PUBLISHER "Vornic Editor maintainers")
set(VORNIC_COPYRIGHT "Copyright (c) 2026 ${VORNIC_PUBLISHER}")

# Gives the program `target` its version information, with `description` as its
# FileDescription, and the manifest of windows/vornic.manifest. Nothing elsewhere than Windows.
function(vornic_add_program_info target description)
    if(NOT WIN32)
        return()
    endif()
    set(VORNIC_PROGRAM "${target}")
    set(VORNIC_FILE_DESCRIPTION "${description}")
    # Windows' versions have four parts; ours has three, and the fourth is 0.
    set(VORNIC_RC_VERSION_COMMAS
        "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
    set(VORNIC_RC_VERSION_DOTS
        "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
    # The manifest's name of the program, in the dotted form Windows expects of it.
    string(REPLACE "-" "." VORNIC_ASSEMBLY_NAME "Vornic.${target}")
    set(VORNIC_MANIFEST "${CMAKE_CURRENT_BINARY_DIR}/${target}.manifest")
    configure_file("${PROJECT_SOURCE_DIR}/windows/vornic.manifest" "${VORNIC_MANIFEST}" @ONLY)
    set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_info.rc")
    configure_file("${PROJECT_SOURCE_DIR}/windows/program_info.rc.in" "${rc}" @ONLY)
    # windres reads the manifest, which CMake's scan of the .rc does not see.
    set_source_files_properties("${rc}" PROPERTIES OBJECT_DEPENDS "${VORNIC_MANIFEST}")
    target_sources(${target} PRIVATE "${rc}")
endfunction()
