# The made-up files of the tests, shared with the benchmarks: included from both folders.
if(NOT TARGET kestrilan_filemaker)
    add_library(kestrilan_filemaker STATIC
        ${CMAKE_CURRENT_LIST_DIR}/filemaker.cpp
        ${CMAKE_CURRENT_LIST_DIR}/billfiles.cpp
        ${CMAKE_CURRENT_LIST_DIR}/statementfiles.cpp)
    target_include_directories(kestrilan_filemaker PUBLIC ${CMAKE_CURRENT_LIST_DIR})
    target_link_libraries(kestrilan_filemaker PUBLIC kestrilan_platform_core PRIVATE PkgConfig::LIBZIP)
endif()
