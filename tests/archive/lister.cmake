# Tests of the archiver table, loader, lister and path tree.

# Stand-in archiver libraries, each folder seen only by the tests that put it
# on their search path: "path" for ZIP32J.DLL (all four exports) and
# UNLHA32.DLL (no find-next), "cwd" for a tar32.dll that must never be taken
# from the current directory.
set(KESRAN_ARCDLL_DIR ${CMAKE_BINARY_DIR}/tests/archive/dll)
function(kesran_add_arcdll target file prefix folder)
    add_library(${target} SHARED ${CMAKE_CURRENT_LIST_DIR}/dll/scripted.cpp)
    target_link_libraries(${target} PRIVATE kesran_flags)
    target_compile_definitions(${target} PRIVATE ARC_PREFIX=${prefix} ${ARGN})
    target_link_options(${target} PRIVATE -Wl,--kill-at)
    string(REGEX MATCH "[^.]+$" suffix ${file})
    string(REGEX REPLACE "\\.[^.]+$" "" base ${file})
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${base} SUFFIX ".${suffix}"
        RUNTIME_OUTPUT_DIRECTORY ${KESRAN_ARCDLL_DIR}/${folder}
        ARCHIVE_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/dll-import)
endfunction()
kesran_add_arcdll(arcdll_zip_full ZIP32J.DLL UnZip path)
kesran_add_arcdll(arcdll_lzh_partial UNLHA32.DLL Unlha path ARC_NO_FINDNEXT)
# "family": the libraries of the 7z, CAB and RAR rows.
kesran_add_arcdll(arcdll_7z_full 7-zip32.dll SevenZip family)
kesran_add_arcdll(arcdll_cab_full CAB32.DLL Cab family)
kesran_add_arcdll(arcdll_rar_full UNRAR32.DLL Unrar family)
kesran_add_arcdll(arcdll_tar_full tar32.dll Tar cwd)

kesran_add_test(arcdll_test ${CMAKE_CURRENT_LIST_DIR}/arcdll_test.cpp)
add_dependencies(arcdll_test arcdll_zip_full arcdll_lzh_partial arcdll_tar_full arcdll_7z_full arcdll_cab_full
                 arcdll_rar_full)
set_property(TEST arcdll_test APPEND PROPERTY ENVIRONMENT TZ=America/Los_Angeles)

kesran_add_test(arclist_test ${CMAKE_CURRENT_LIST_DIR}/arclist_test.cpp)
add_dependencies(arclist_test arcdll_zip_full arcdll_lzh_partial)

kesran_add_test(arctree_test ${CMAKE_CURRENT_LIST_DIR}/arctree_test.cpp LIBS psapi)

kesran_add_test(arclist_e2e_test ${CMAKE_CURRENT_LIST_DIR}/arclist_e2e_test.cpp)
add_dependencies(arclist_e2e_test arcdll_tar_full)
set_property(TEST arclist_e2e_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)

# What archives add to each output format, over whole runs.
kesran_add_test(arclist_formats_test ${CMAKE_CURRENT_LIST_DIR}/arclist_formats_test.cpp)
target_include_directories(arclist_formats_test PRIVATE ${CMAKE_BINARY_DIR}/json-include)
# Stored UTC times; the expected local times are those of Tokyo.
set_property(TEST arclist_formats_test APPEND PROPERTY ENVIRONMENT TZ=Asia/Tokyo)

# Archives made by the real tools when the test runs, listed by kesranc in
# JSON, CSV and the flat form, against what bsdtar reads in them.
add_test(NAME bsdtar_check_test
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/bsdtar_check.py ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
set_property(TEST bsdtar_check_test PROPERTY ENVIRONMENT KESRAN_WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix)
