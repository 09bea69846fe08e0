# Where a Windows build with Qt finds what its programs load at run time: the folders of the
# DLLs (Qt's, then the compiler's runtime) and Qt's plugins. For the zip, and for the tests
# that run under Wine from the build folder.
get_target_property(qt_core_dll Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(VORNIC_QT_WINDOWS_BIN "${qt_core_dll}" DIRECTORY)
get_filename_component(qt_prefix "${VORNIC_QT_WINDOWS_BIN}" DIRECTORY)
set(VORNIC_QT_WINDOWS_PLUGINS "${qt_prefix}/plugins")
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE libstdcxx OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(compiler_runtime "${libstdcxx}" DIRECTORY)
set(VORNIC_WINDOWS_DLL_DIRS "${VORNIC_QT_WINDOWS_BIN}" "${compiler_runtime}"
    "/usr/x86_64-w64-mingw32/lib")

# The same folders as Wine reads them (its drive Z: is the root of this machine), for a test's
# environment: WINEPATH=... and QT_PLUGIN_PATH=...
set(VORNIC_WINE_DLL_PATH "")
foreach(dir IN LISTS VORNIC_WINDOWS_DLL_DIRS)
    string(REPLACE "/" "\\" dir "Z:${dir}")
    string(APPEND VORNIC_WINE_DLL_PATH "${dir}\;")
endforeach()
string(REPLACE "/" "\\" VORNIC_WINE_PLUGIN_PATH "Z:${VORNIC_QT_WINDOWS_PLUGINS}")
