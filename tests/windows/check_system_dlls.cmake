# cmake -DOBJDUMP=... -DPROGRAMS="a.exe;b.exe" -P check_system_dlls.cmake
# Fails when a program needs a DLL that does not come with Windows (libstdc++, libgcc,
# winpthread, zlib, ...): such a program would not start on a machine without them.
cmake_minimum_required(VERSION 3.25)
set(system_dlls
    advapi32.dll bcrypt.dll crypt32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
    shell32.dll shlwapi.dll user32.dll ws2_32.dll)
foreach(program IN LISTS PROGRAMS)
    execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} cannot read ${program}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "DLL Name: " "" dll "${line}")
        string(TOLOWER "${dll}" dll)
        if(dll MATCHES "^api-ms-win-")
            continue() # the parts of Windows' own C runtime
        endif()
        if(NOT dll IN_LIST system_dlls)
            message(SEND_ERROR "${program} needs ${dll}, which does not come with Windows")
        endif()
    endforeach()
    string(REPLACE "DLL Name: " "" dlls "${lines}")
    message(STATUS "${program}: ${dlls}")
endforeach()
