# The layer check on the tree as it is (it must pass) and on a copy with one wrong include planted at
# a time (it must fail and name that include by file:line and header, with the right reason).
#   cmake -DSOURCE=<src> -DRULES=<build>/layers-rules.cmake -DCHECK=<cmake/layercheck.cmake>
#         -DWORK=<scratch folder> -P test_layers.cmake
cmake_policy(VERSION 3.22)

function(run_check root out_result out_output)
    execute_process(
        COMMAND "${CMAKE_COMMAND}" -DLAYERS_SOURCE=${root} -DLAYERS_RULES=${RULES} -P "${CHECK}"
        RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
    # The message box of cmake wraps long lines: join them again before looking for a text.
    string(REGEX REPLACE "\n  +" " " output "${output}")
    set(${out_result} "${result}" PARENT_SCOPE)
    set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

set(failures "")
macro(fail text)
    string(APPEND failures "\n${text}")
endmacro()

run_check("${SOURCE}" result output)
if(NOT result EQUAL 0)
    fail("the tree as it is fails the check:\n${output}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(COPY "${SOURCE}/" DESTINATION "${WORK}/src" FILES_MATCHING PATTERN "*.h" PATTERN "*.cpp" PATTERN "*.ui")
run_check("${WORK}/src" result output)
if(NOT result EQUAL 0)
    fail("the untouched copy fails the check:\n${output}")
endif()

# file | include line planted on its first line | what the check must say
set(cases
    "ledger/ledgerrules.cpp|#include \"gui/formwindow.h\"|src/ledger/ledgerrules.cpp:1: includes \"gui/formwindow.h\", of kestrilan_gui, a library that kestrilan_ledger may not include"
    "platform/core/sqlite.cpp|#include \"ledger/ledgerschema.h\"|src/platform/core/sqlite.cpp:1: includes \"ledger/ledgerschema.h\", of kestrilan_ledger, a library that kestrilan_platform_core may not include"
    "import/csv.cpp|  #  include \"sync/hlc.h\"|src/import/csv.cpp:1: includes \"sync/hlc.h\", of kestrilan_sync, a library that kestrilan_import may not include"
    "gui/listtable.cpp|#include \"gui/tools/toolspage.h\"|src/gui/listtable.cpp:1: includes \"gui/tools/toolspage.h\", of kestrilan_gui_tools, a library that kestrilan_gui may not include"
    "gui/listtable.cpp|#include \"Unit1.h\"|src/gui/listtable.cpp:1: includes \"Unit1.h\", of kestrilan_windows"
    "gui/listtable.cpp|#include \"ui_Unit1.h\"|src/gui/listtable.cpp:1: includes \"ui_Unit1.h\", of kestrilan_windows"
    "gui/listtable.cpp|#include \"sync/hlc.h\"|src/gui/listtable.cpp:1: includes \"sync/hlc.h\", of kestrilan_sync, which kestrilan_gui does not link"
    "ledger/ledgerrules.cpp|#include <QWidget>|src/ledger/ledgerrules.cpp:1: includes <QWidget>, a Qt Widgets header"
    "sync/hlc.h|#include <QtWidgets/QLabel>|src/sync/hlc.h:1: includes <QtWidgets/QLabel>, a Qt Widgets header"
)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" parts "${case}")
    list(GET parts 0 path)
    list(GET parts 1 line)
    list(GET parts 2 expected)
    file(READ "${SOURCE}/${path}" original)
    file(WRITE "${WORK}/src/${path}" "${line}\n${original}")
    run_check("${WORK}/src" result output)
    file(WRITE "${WORK}/src/${path}" "${original}")
    string(FIND "${output}" "${expected}" at)
    if(result EQUAL 0 OR at EQUAL -1)
        fail("'${line}' in ${path}: expected a failure saying\n  ${expected}\ngot (exit ${result}):\n${output}")
    endif()
endforeach()

# A file that no CMakeLists names yet is read too, and its line is counted past blank lines and #if.
file(WRITE "${WORK}/src/sync/newfile.cpp"
    "// a file added since the build was configured\n\n#if 1\n#include \"sync/hlc.h\"\n#endif\n#include \"gui/listtable.h\"\n")
run_check("${WORK}/src" result output)
set(expected "src/sync/newfile.cpp:6: includes \"gui/listtable.h\", of kestrilan_gui")
string(FIND "${output}" "${expected}" at)
if(result EQUAL 0 OR at EQUAL -1)
    fail("a new file: expected a failure saying\n  ${expected}\ngot (exit ${result}):\n${output}")
endif()
string(FIND "${output}" "sync/hlc.h" allowed_named)
if(NOT allowed_named EQUAL -1)
    fail("a new file: its allowed include was named as a fault:\n${output}")
endif()

file(REMOVE_RECURSE "${WORK}")
if(NOT failures STREQUAL "")
    message(FATAL_ERROR "test_layers:${failures}")
endif()
message(STATUS "test_layers: the tree passes, every planted include fails by name")
