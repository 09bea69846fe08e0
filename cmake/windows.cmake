# The toolchain of the windows presets. Always MinGW-w64 (mingw-w64-x86_64.cmake); with Qt for
# Windows as well once scripts/build-qt-windows has built it into its cache: then Qt's own
# toolchain file comes first and loads ours, as Qt's cross builds are meant to be configured,
# and the build makes the editor's window too. VORNIC_QT_WINDOWS names another Qt for Windows;
# set to OFF, the build leaves Qt out, as it did before Qt for Windows could be had.
#
# The moc, rcc and uic of the cross build are the host's (qt6-base-dev), of the same version.

# A toolchain file is read again for every compile check: the answer is kept in the
# environment, which those checks share, so that the cache is looked up once.
if(NOT DEFINED ENV{VORNIC_QT_WINDOWS})
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-qt-windows" --print-path
                    OUTPUT_VARIABLE cached_qt OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE cached_qt_missing)
    if(cached_qt_missing)
        set(ENV{VORNIC_QT_WINDOWS} OFF)
        message(STATUS "No Qt for Windows in ${cached_qt}: scripts/build-qt-windows builds it; "
                       "until then the window is left out of this build")
    else()
        set(ENV{VORNIC_QT_WINDOWS} "${cached_qt}")
    endif()
endif()
set(VORNIC_QT_WINDOWS "$ENV{VORNIC_QT_WINDOWS}")

if(VORNIC_QT_WINDOWS)
    set(qt_toolchain "${VORNIC_QT_WINDOWS}/lib/cmake/Qt6/qt.toolchain.cmake")
    if(NOT EXISTS "${qt_toolchain}")
        message(FATAL_ERROR "VORNIC_QT_WINDOWS=${VORNIC_QT_WINDOWS} holds no Qt for Windows "
                            "(no ${qt_toolchain}); scripts/build-qt-windows builds one.")
    endif()
    set(QT_CHAINLOAD_TOOLCHAIN_FILE "${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")
    # The host's Qt, for its tools; Qt's find rules for the target would hide it otherwise.
    set(QT_HOST_PATH /usr)
    set(Qt6HostInfo_DIR /usr/lib/x86_64-linux-gnu/cmake/Qt6HostInfo)
    include("${qt_toolchain}")
else()
    include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")
endif()

# libdivsufsort for Windows, which Debian does not package: scripts/build-divsufsort-windows
# builds it from Debian's source package into a cache outside the tree in a few seconds, on the
# first configure, and finds it there after. Looked up once, as Qt is above.
if(NOT DEFINED ENV{VORNIC_DIVSUFSORT_WINDOWS})
    execute_process(COMMAND "${CMAKE_CURRENT_LIST_DIR}/../scripts/build-divsufsort-windows"
                    OUTPUT_VARIABLE divsufsort_output ERROR_VARIABLE divsufsort_error
                    RESULT_VARIABLE divsufsort_failed)
    if(divsufsort_failed)
        message(FATAL_ERROR "libdivsufsort for Windows could not be built: ${divsufsort_error}")
    endif()
    string(STRIP "${divsufsort_output}" divsufsort_output)
    string(REGEX REPLACE ".*\n" "" divsufsort_prefix "${divsufsort_output}")
    set(ENV{VORNIC_DIVSUFSORT_WINDOWS} "${divsufsort_prefix}")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "$ENV{VORNIC_DIVSUFSORT_WINDOWS}")
