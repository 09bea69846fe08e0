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

# For the tests that run under Wine from the build folder: the DLLs linked into one folder of
# the build, as Wine's DLL path (WINEPATH) is a list that a test's environment cannot hold, and
# that folder and Qt's plugins as Wine names them (its drive Z: is the root of this machine).
set(wine_dlls "${CMAKE_BINARY_DIR}/wine-dlls")
file(MAKE_DIRECTORY "${wine_dlls}")
file(GLOB qt_dlls "${VORNIC_QT_WINDOWS_BIN}/*.dll")
foreach(dll IN LISTS qt_dlls ITEMS "${compiler_runtime}/libstdc++-6.dll"
        "${compiler_runtime}/libgcc_s_seh-1.dll" "/usr/x86_64-w64-mingw32/lib/libwinpthread-1.dll")
    get_filename_component(name "${dll}" NAME)
    file(CREATE_LINK "${dll}" "${wine_dlls}/${name}" SYMBOLIC)
endforeach()
string(REPLACE "/" "\\" VORNIC_WINE_DLL_PATH "Z:${wine_dlls}")
string(REPLACE "/" "\\" VORNIC_WINE_PLUGIN_PATH "Z:${VORNIC_QT_WINDOWS_PLUGINS}")
