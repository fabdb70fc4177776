# The layering checks catch what they are for: a core file that includes a Qt Widgets header and a
# shell header, a page that includes shell headers, a form that holds statement texts, and a core library that links Qt Gui through another library after the rule was set.
#
#   cmake -DSOURCE_DIR=<project> -DBINARY_DIR=<folder> -DGUI_INCLUDE_DIRS=<dir>|<dir>... -P selftest.cmake

cmake_minimum_required(VERSION 3.25)
set(here ${CMAKE_CURRENT_LIST_DIR})

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${SOURCE_DIR} "-DGUI_INCLUDE_DIRS=${GUI_INCLUDE_DIRS}"
                        -DCORE_DIR=${here}/fixture/core -DPAGE_DIRS=${here}/fixture/pages
                        -DSQL_FREE_DIRS=${here}/fixture/sqlpages -P ${here}/core_includes.cmake
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}") # a message is wrapped at blanks
foreach(expected IN ITEMS "stray.cpp:3: includes <QWidget>, a header of Qt Widgets or Qt Gui"
                          "stray.cpp:4: includes \"shell/U_main.h\", which the core may not use"
                          "stray_page.cpp:3: includes \"shell/U_main.h\", a header of the shell"
                          "stray_page.cpp:4: includes \"vekapplication.h\", a header of the shell"
                          "stray_form.cpp:4: holds the text of a statement"
                          "stray_form.cpp:5: holds the text of a statement")
  string(FIND "${out}" "${expected}" at)
  if(result EQUAL 0 OR at LESS 0)
    message(FATAL_ERROR "the include check let a stray core file pass (exit ${result}), wanted \"${expected}\":\n${out}")
  endif()
endforeach()
foreach(allowed IN ITEMS "QString" "stray_page.cpp:2:" "stray_page.cpp:5:" "stray_form.cpp:2:" "stray_form.cpp:3:"
                        "stray_form.cpp:6:")
  string(FIND "${out}" "${allowed}" at)
  if(at GREATER_EQUAL 0)
    message(FATAL_ERROR "the include check refused what it must allow (${allowed}):\n${out}")
  endif()
endforeach()

file(REMOVE_RECURSE ${BINARY_DIR}/links)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${here}/fixture/links -B ${BINARY_DIR}/links -DVEK_SOURCE_DIR=${SOURCE_DIR}
                RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
string(REGEX REPLACE "[ \t\r\n]+" " " out "${out}")
string(FIND "${out}" "fakecore must not link Qt6::Gui: the core has no window" at)
if(result EQUAL 0 OR at LESS 0)
  message(FATAL_ERROR "the link check let a core that links Qt Gui configure (exit ${result}):\n${out}")
endif()
message(STATUS "both layering checks refuse what they must")
