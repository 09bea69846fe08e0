# Lays out the Windows zip's folder and packs it:
#   cmake -DSTAGE=DIR -DZIP=FILE -DOBJDUMP=... -DSTRIP=... -DPROGRAMS="a.exe;b.exe"
#         -DPLUGINS="platforms/qwindows.dll=PATH;..." -DDLL_DIRS="DIR;DIR" -DDATA_DIR=sample
#         -DTEXTS="how-to-start.txt;..." -P stage_zip.cmake
# The folder holds the programs, the plugins, every DLL they load that does not come with
# Windows (found by reading their import tables, then those of the DLLs found, and so on),
# the pictures and map documents beside them, and the texts. A DLL found in none of DLL_DIRS
# and not known as Windows' own fails the run: the zip would not start on a clean machine.
cmake_minimum_required(VERSION 3.25)

set(windows_dlls
    advapi32.dll authz.dll comdlg32.dll d2d1.dll d3d11.dll d3d9.dll dwmapi.dll dwrite.dll
    dxgi.dll gdi32.dll imm32.dll kernel32.dll mpr.dll msvcrt.dll netapi32.dll ole32.dll
    oleaut32.dll shcore.dll shell32.dll shlwapi.dll user32.dll userenv.dll uxtheme.dll
    version.dll winmm.dll ws2_32.dll wtsapi32.dll bcrypt.dll crypt32.dll)

file(REMOVE_RECURSE "${STAGE}")
file(MAKE_DIRECTORY "${STAGE}")
get_filename_component(stage_parent "${STAGE}" DIRECTORY)
get_filename_component(stage_name "${STAGE}" NAME)

set(queue "")
foreach(program IN LISTS PROGRAMS)
    file(COPY "${program}" DESTINATION "${STAGE}")
    get_filename_component(name "${program}" NAME)
    list(APPEND queue "${STAGE}/${name}")
endforeach()
foreach(entry IN LISTS PLUGINS)
    string(REGEX REPLACE "=.*" "" place "${entry}")
    string(REGEX REPLACE "^[^=]*=" "" source "${entry}")
    get_filename_component(folder "${place}" DIRECTORY)
    file(COPY "${source}" DESTINATION "${STAGE}/${folder}")
    list(APPEND queue "${STAGE}/${place}")
endforeach()

set(copied "")
while(queue)
    list(POP_FRONT queue binary)
    execute_process(COMMAND "${OBJDUMP}" -p "${binary}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} cannot read ${binary}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    foreach(line IN LISTS lines)
        string(REPLACE "DLL Name: " "" dll "${line}")
        string(TOLOWER "${dll}" key)
        if(key IN_LIST copied OR key IN_LIST windows_dlls OR key MATCHES "^api-ms-win-")
            continue()
        endif()
        set(found "")
        foreach(dir IN LISTS DLL_DIRS)
            if(EXISTS "${dir}/${dll}")
                set(found "${dir}/${dll}")
                break()
            endif()
        endforeach()
        if(NOT found)
            message(FATAL_ERROR "${binary} needs ${dll}, which neither comes with Windows nor "
                                "was found in ${DLL_DIRS}")
        endif()
        file(COPY "${found}" DESTINATION "${STAGE}")
        list(APPEND copied "${key}")
        list(APPEND queue "${STAGE}/${dll}")
    endforeach()
endwhile()

# Debugging symbols are not for the user's download.
file(GLOB_RECURSE binaries "${STAGE}/*.exe" "${STAGE}/*.dll")
foreach(binary IN LISTS binaries)
    execute_process(COMMAND "${STRIP}" --strip-unneeded "${binary}" RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${STRIP} failed on ${binary}")
    endif()
endforeach()

# The pictures and map documents, in the folders the window looks them up in.
file(COPY "${DATA_DIR}/" DESTINATION "${STAGE}" PATTERN "file.bin" EXCLUDE)
foreach(text IN LISTS TEXTS)
    file(COPY "${text}" DESTINATION "${STAGE}")
endforeach()

file(REMOVE "${ZIP}")
execute_process(COMMAND "${CMAKE_COMMAND}" -E tar cf "${ZIP}" --format=zip "${stage_name}"
                WORKING_DIRECTORY "${stage_parent}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not pack ${ZIP}")
endif()
file(SIZE "${ZIP}" zip_size)
math(EXPR zip_kib "${zip_size} / 1024")
message(STATUS "${ZIP}: ${zip_kib} KiB, DLLs: ${copied}")
